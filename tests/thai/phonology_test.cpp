// The spelling rules, one row per rule class, each with its course
// romanization and its IPA (read by the rules alone, no exception lexicon).
#include "core/thai/phonology.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/thai/romanization.h"
#include "core/thai/thai_text.h"

namespace lomaru::thai {
namespace {

struct Row {
  const char* rule;
  const char* thai;
  const char* course;
  const char* ipa;
};

const std::vector<Row> kRules = {
    // Mid class: live mid, dead low; ่ low, ้ falling, ๊ high, ๋ rising.
    {"mid live", "กา", "gaa", "kaː˧"},
    {"mid live ่", "ป่า", "bpàa", "paː˨˩"},
    {"mid live ้", "ป้า", "bpâa", "paː˥˩"},
    {"mid dead ๊", "โต๊ะ", "dtó", "toʔ˦˥"},
    {"mid live ๋", "จ๋า", "jǎa", "t͡ɕaː˩˩˦"},
    {"mid dead short", "จะ", "jà", "t͡ɕaʔ˨˩"},
    {"mid dead stop", "กับ", "gàp", "kap̚˨˩"},
    {"mid dead long", "ปาก", "bpàak", "paːk̚˨˩"},
    // High class: live rising, dead low; ่ low, ้ falling.
    {"high live", "ขา", "khǎa", "kʰaː˩˩˦"},
    {"high live ่", "ข่า", "khàa", "kʰaː˨˩"},
    {"high live ้", "ข้าว", "khâao", "kʰaːw˥˩"},
    {"high dead short", "ขับ", "khàp", "kʰap̚˨˩"},
    {"high dead long", "ถูก", "tùuk", "tʰuːk̚˨˩"},
    // Low class: live mid, dead short high, dead long falling; ่ falling, ้ high.
    {"low live", "มา", "maa", "maː˧"},
    {"low live ่", "แม่", "mɛ̂ɛ", "mɛː˥˩"},
    {"low live ้", "ม้า", "máa", "maː˦˥"},
    {"low dead short", "รัก", "rák", "rak̚˦˥"},
    {"low dead short open", "คะ", "khá", "kʰaʔ˦˥"},
    {"low dead long", "มาก", "mâak", "maːk̚˥˩"},
    // Leading ห and อ.
    {"leading ห", "หมา", "mǎa", "maː˩˩˦"},
    {"leading ห ่", "หนึ่ง", "nʉ̀ŋ", "nɯŋ˨˩"},
    {"leading ห ้", "หน้า", "nâa", "naː˥˩"},
    {"อย", "อยู่", "yùu", "juː˨˩"},
    {"อย dead", "อยาก", "yàak", "jaːk̚˨˩"},
    // True clusters, and the false ones.
    {"cluster กล", "กลับ", "glàp", "klap̚˨˩"},
    {"cluster คร", "ครับ", "khráp", "kʰrap̚˦˥"},
    {"cluster ปล", "ปลา", "bplaa", "plaː˧"},
    {"cluster ขว", "ขวา", "khwǎa", "kʰwaː˩˩˦"},
    {"cluster กว ่", "กว่า", "gwàa", "kwaː˨˩"},
    {"ทร is s", "ทราบ", "sâap", "saːp̚˥˩"},
    {"ทร is s, live", "ทราย", "saai", "saːj˧"},
    {"สร is s", "สร้าง", "sâaŋ", "saːŋ˥˩"},
    {"จร in จริง", "จริง", "jiŋ", "t͡ɕiŋ˧"},
    // Finals by class: ร ล ญ ณ are n.
    {"final ร", "อาหาร", "aa-hǎan", "ʔaː˧.haːn˩˩˦"},
    {"final ล", "ผล", "pǒn", "pʰon˩˩˦"},
    {"final ญ", "ชาญ", "chaan", "t͡ɕʰaːn˧"},
    {"final ณ", "คุณ", "khun", "kʰun˧"},
    {"final ติ silent", "ชาติ", "châat", "t͡ɕʰaːt̚˥˩"},
    // ฤ.
    {"ฤ after a consonant", "อังกฤษ", "aŋ-grìt", "ʔaŋ˧.krit̚˨˩"},
    {"ฤ alone", "ฤดู", "rʉ́-duu", "rɯʔ˦˥.duː˧"},
    // ์ silences its letter, and the letter before when that one is not a final.
    {"์ two letters", "จันทร์", "jan", "t͡ɕan˧"},
    {"์ after a vowel", "เบียร์", "bia", "bia̯˧"},
    {"์ after a final", "ศาสตร์", "sàat", "saːt̚˨˩"},
    // Unwritten vowels, and a leading consonant's class passed to a sonorant.
    {"unwritten o", "คน", "khon", "kʰon˧"},
    {"unwritten o, high", "ผม", "pǒm", "pʰom˩˩˦"},
    {"unwritten a", "สบาย", "sà-baai", "saʔ˨˩.baːj˧"},
    {"unwritten a leads ม", "ขนม", "khà-nǒm", "kʰaʔ˨˩.nom˩˩˦"},
    {"unwritten a leads ล", "ตลาด", "dtà-làat", "taʔ˨˩.laːt̚˨˩"},
    {"unwritten a leads ว", "สวัสดี", "sà-wàt-dii", "saʔ˨˩.wat̚˨˩.diː˧"},
    {"leading vowel over two", "เฉลย", "chà-lə̌əy", "t͡ɕʰaʔ˨˩.lɤːj˩˩˦"},
    {"รร", "กรรม", "gam", "kam˧"},
    {"รร before a vowel", "บรรยาย", "ban-yaai", "ban˧.jaːj˧"},
    {"บริ", "บริษัท", "bɔɔ-rí-sàt", "bɔː˧.riʔ˦˥.sat̚˨˩"},
    // Vowels that wrap the consonant, and glides.
    {"เ–า", "เขา", "khǎo", "kʰaw˩˩˦"},
    {"ไ–ย", "ไทย", "tai", "tʰaj˧"},
    {"ใ– with cluster", "ใคร", "khrai", "kʰraj˧"},
    {"เ–ีย", "เรียน", "rian", "ria̯n˧"},
    {"เ–ือ", "เมือง", "mʉaŋ", "mɯa̯ŋ˧"},
    {"–ัว", "ตัว", "dtua", "tua̯˧"},
    {"ว as ua", "สวย", "sǔay", "sua̯j˩˩˦"},
    {"เ–็", "เด็ก", "dèk", "dek̚˨˩"},
    {"แ–็", "แข็ง", "khɛ̌ŋ", "kʰɛŋ˩˩˦"},
    {"ก็", "ก็", "gɔ̂", "kɔʔ˥˩"},
    {"long e short under ่", "เล่น", "lên", "len˥˩"},
    {"loan –อร์", "มิเตอร์", "mí-dtə̂ə", "miʔ˦˥.tɤː˥˩"},
    {"a letter alone is its name", "ข", "khɔ̌ɔ", "kʰɔː˩˩˦"},
    // Pali and Sanskrit: a final read again as a linking syllable, except
    // where the next letter follows it as those languages group consonants
    // (its own row, สต ษฐ, ห after a final) or either letter is Thai's own.
    {"linking syllable", "ราชการ", "râat-chá-gaan", "raːt̚˥˩.t͡ɕʰaʔ˦˥.kaːn˧"},
    {"linking before ย", "วิทยุ", "wít-tá-yú", "wit̚˦˥.tʰaʔ˦˥.juʔ˦˥"},
    {"a linking syllable leads no sonorant", "จิตวิทยา", "jìt-dtà-wít-tá-yaa", "t͡ɕit̚˨˩.taʔ˨˩.wit̚˦˥.tʰaʔ˦˥.jaː˧"},
    {"no link in a row", "สัญญา", "sǎn-yaa", "san˩˩˦.jaː˧"},
    {"no link in ษฐ", "เศรษฐี", "sèet-tǐi", "seːt̚˨˩.tʰiː˩˩˦"},
    {"no link before ห", "ตัณหา", "dtan-hǎa", "tan˧.haː˩˩˦"},
    {"no link with ซ", "วัคซีน", "wák-siin", "wak̚˦˥.siːn˧"},
    {"final after ั read with its vowel", "ประวัติศาสตร์", "bprà-wàt-dtì-sàat", "praʔ˨˩.wat̚˨˩.tiʔ˨˩.saːt̚˨˩"},
    {"final heading ตร", "อัตรา", "àt-dtraa", "ʔat̚˨˩.traː˧"},
    {"C-ร-C is C-ɔɔ-ra", "ทรมาน", "tɔɔ-rá-maan", "tʰɔː˧.raʔ˦˥.maːn˧"},
    {"ร after a long vowel begins a syllable", "สารภาพ", "sǎa-rá-pâap", "saː˩˩˦.raʔ˦˥.pʰaːp̚˥˩"},
    {"… but not in การ", "การพิจารณา", "gaan-pí-jaa-rá-naa", "kaːn˧.pʰiʔ˦˥.t͡ɕaː˧.raʔ˦˥.naː˧"},
    {"ร after a cluster's vowel", "โทรทัศน์", "too-rá-tát", "tʰoː˧.raʔ˦˥.tʰat̚˦˥"},
    // ย and ว close only the vowels Thai has glide endings for.
    {"ย after ิ begins a syllable", "อริยะ", "à-rí-yá", "ʔaʔ˨˩.riʔ˦˥.jaʔ˦˥"},
    {"ว after ี begins a syllable", "ชีวภาพ", "chii-wá-pâap", "t͡ɕʰiː˧.waʔ˦˥.pʰaːp̚˥˩"},
    // ɔ written long under a tone mark.
    {"ɔ short under ้, mid or high", "ห้อง", "hɔ̂ŋ", "hɔŋ˥˩"},
    {"ɔ long under ้, low", "น้อง", "nɔ́ɔŋ", "nɔːŋ˦˥"},
    {"ɔ long in –่อน, mid or high", "ก่อน", "gɔ̀ɔn", "kɔːn˨˩"},
    {"ɔ short under ๊", "ก๊อก", "gɔ́k", "kɔk̚˦˥"},
    // Leading: not across a vowel written between; ประ leads.
    {"no leading across โ", "ขโมย", "khà-mooy", "kʰaʔ˨˩.moːj˧"},
    {"ประ leads ย", "ประโยค", "bprà-yòok", "praʔ˨˩.joːk̚˨˩"},
    {"-ium of loans", "แบเรียม", "bɛɛ-rîam", "bɛː˧.ria̯m˥˩"},
};

TEST(Phonology, ReadsEachRuleClass) {
  for (const Row& row : kRules) {
    const Pronunciation spoken = pronounce_by_rules(decode_utf8(row.thai).chars);
    EXPECT_EQ(render_word(spoken, RomanizationStyle::Course), row.course) << row.rule << ": " << row.thai;
    EXPECT_EQ(render_word(spoken, RomanizationStyle::Ipa), row.ipa) << row.rule << ": " << row.thai;
  }
}

TEST(Phonology, RendersEveryStyleFromTheSamePhonemes) {
  struct Styles {
    const char* thai;
    const char* course;
    const char* paiboon;
    const char* rtgs;
  };
  const std::vector<Styles> cases = {
      {"สวัสดี", "sà-wàt-dii", "sà-wàt-dii", "sawatdi"},
      {"ขอบคุณ", "khɔ̀ɔp-khun", "kɔ̀ɔp-kun", "khopkhun"},
      {"เมือง", "mʉaŋ", "mʉʉang", "mueang"},
      {"เขียว", "khǐao", "kǐao", "khiao"},
      {"สวย", "sǔay", "sǔuai", "suai"},
      {"จริง", "jiŋ", "jing", "ching"},
      {"ไทย", "tai", "tai", "thai"},
      {"เลย", "ləəy", "ləəi", "loei"},
  };
  for (const auto& c : cases) {
    const Pronunciation spoken = pronounce_by_rules(decode_utf8(c.thai).chars);
    EXPECT_EQ(render_word(spoken, RomanizationStyle::Course), c.course) << c.thai;
    EXPECT_EQ(render_word(spoken, RomanizationStyle::Paiboon), c.paiboon) << c.thai;
    EXPECT_EQ(render_word(spoken, RomanizationStyle::Rtgs), c.rtgs) << c.thai;
  }
}

TEST(Phonology, SkipsWhatIsNotThai) {
  EXPECT_TRUE(pronounce_by_rules(U"").empty());
  EXPECT_TRUE(pronounce_by_rules(U"abc").empty());
  EXPECT_EQ(pronounce_by_rules(U"ก1า"), pronounce_by_rules(U"กา"));
  // Marks with no consonant are skipped, never read past the end.
  EXPECT_TRUE(pronounce_by_rules(U"่ิ").empty());
  EXPECT_EQ(pronounce_by_rules(U"เ").size(), 0u);
}

}  // namespace
}  // namespace lomaru::thai
