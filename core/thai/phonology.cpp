#include "core/thai/phonology.h"

#include <array>
#include <limits>
#include <optional>

#include "core/thai/thai_text.h"

namespace lomaru::thai {

namespace {

enum class Class : uint8_t { Mid, High, Low };

struct Letter {
  Phone initial;
  Coda coda;  // None: never a final
  Class cls;
};

// ก … ฮ (U+0E01 … U+0E2E), in code point order.
constexpr std::array<Letter, 46> kLetters = {{
    {Phone::K, Coda::K, Class::Mid},      // ก
    {Phone::Kh, Coda::K, Class::High},    // ข
    {Phone::Kh, Coda::K, Class::High},    // ฃ
    {Phone::Kh, Coda::K, Class::Low},     // ค
    {Phone::Kh, Coda::K, Class::Low},     // ฅ
    {Phone::Kh, Coda::K, Class::Low},     // ฆ
    {Phone::Ng, Coda::Ng, Class::Low},    // ง
    {Phone::C, Coda::T, Class::Mid},      // จ
    {Phone::Ch, Coda::None, Class::High}, // ฉ
    {Phone::Ch, Coda::T, Class::Low},     // ช
    {Phone::S, Coda::T, Class::Low},      // ซ
    {Phone::Ch, Coda::T, Class::Low},     // ฌ
    {Phone::Y, Coda::N, Class::Low},      // ญ
    {Phone::D, Coda::T, Class::Mid},      // ฎ
    {Phone::T, Coda::T, Class::Mid},      // ฏ
    {Phone::Th, Coda::T, Class::High},    // ฐ
    {Phone::Th, Coda::T, Class::Low},     // ฑ
    {Phone::Th, Coda::T, Class::Low},     // ฒ
    {Phone::N, Coda::N, Class::Low},      // ณ
    {Phone::D, Coda::T, Class::Mid},      // ด
    {Phone::T, Coda::T, Class::Mid},      // ต
    {Phone::Th, Coda::T, Class::High},    // ถ
    {Phone::Th, Coda::T, Class::Low},     // ท
    {Phone::Th, Coda::T, Class::Low},     // ธ
    {Phone::N, Coda::N, Class::Low},      // น
    {Phone::B, Coda::P, Class::Mid},      // บ
    {Phone::P, Coda::P, Class::Mid},      // ป
    {Phone::Ph, Coda::None, Class::High}, // ผ
    {Phone::F, Coda::None, Class::High},  // ฝ
    {Phone::Ph, Coda::P, Class::Low},     // พ
    {Phone::F, Coda::P, Class::Low},      // ฟ
    {Phone::Ph, Coda::P, Class::Low},     // ภ
    {Phone::M, Coda::M, Class::Low},      // ม
    {Phone::Y, Coda::J, Class::Low},      // ย
    {Phone::R, Coda::N, Class::Low},      // ร
    {Phone::R, Coda::None, Class::Low},   // ฤ
    {Phone::L, Coda::N, Class::Low},      // ล
    {Phone::L, Coda::None, Class::Low},   // ฦ
    {Phone::W, Coda::W, Class::Low},      // ว
    {Phone::S, Coda::T, Class::High},     // ศ
    {Phone::S, Coda::T, Class::High},     // ษ
    {Phone::S, Coda::T, Class::High},     // ส
    {Phone::H, Coda::None, Class::High},  // ห
    {Phone::L, Coda::N, Class::Low},      // ฬ
    {Phone::Glottal, Coda::None, Class::Mid},  // อ
    {Phone::H, Coda::None, Class::Low},   // ฮ
}};

// What a reading costs beyond its 1 per syllable, where the spelling allows
// several: the rules prefer written vowels, fewer syllables, and the readings
// Thai spelling most often means. Set by hand against the rules' errors on
// Wiktionary's pronunciations (bench/thai_pronunciation_score).
constexpr double kOpenBeforeFinal = 1.0;  // an open syllable where a final could close it
constexpr double kDoubleNative = -0.5;  // a native final letter read again as an initial
constexpr double kDoubleLoan = -1.7;  // a Pali or Sanskrit final letter read again (cheaper than the unwritten a it brings costs)
constexpr double kAbsorb2 = 0.5;  // two letters silenced by one ์
constexpr double kClusterBonus = -0.05;  // a true cluster rather than two syllables
constexpr double kInherentO = 0.6;  // an unwritten o
constexpr double kBareA = 1.5;  // an unwritten a
constexpr double kBareAAtEnd = 2.5;  // more for an unwritten a ending the word
constexpr double kSkippedLetter = 8;  // a letter no reading covers
constexpr double kInherentOnCarrier = 1.0;
constexpr double kInherentOBeforeCluster = 1.0;  // an unwritten o closed by a cluster's first letter  // an unwritten o after อ or ว
constexpr double kSilentFinalVowel = 0.8;  // a last vowel left unsaid (ชาติ)
constexpr double kInherentOThenBareA = 0.5;  // an unwritten o followed by an unwritten a
constexpr double kLeadBeforeSonorant = 0.6;  // a high consonant leading a sonorant under a leading vowel
constexpr double kLeadBeforeOther = 1.2;
constexpr double kLeadOther = 2.0;  // a mid or low consonant leading under a leading vowel
constexpr double kSilentInnerVowel = 0.7;
constexpr double kLink = -1.0;  // a Pali or Sanskrit final read again where those languages link (links())
constexpr double kOpenBeforeRo = -1.5;  // C-ɔɔ-ra before a consonant, where ร could close C-ɔɔn
constexpr double kLongBeforeRo = -2.6;  // a long vowel and ra before a consonant, where ร could close the vowel
constexpr double kDoubleCluster = -0.3;  // a final read again as the head of a cluster
constexpr double kClosedUnderMark = 1.5;  // a final after ี or ู under ่ or ้
constexpr double kRelinkedFinal = 0.3;  // the final after ั read again with its own vowel
constexpr double kSilentInnerRo = 0.5;  // a ร after a final left unsaid inside a compound (บัตรเครดิต)
constexpr double kOpenAfterLeadingH = 0.3;  // an open vowel on a sonorant led by ห (เหง is hěeŋ, not ŋěe)  // a vowel left unsaid inside a compound (ชาตินิยม)  // a high consonant leading another consonant under a leading vowel

constexpr char32_t kKoKai = 0x0E01, kKhoKhai = 0x0E02, kKhoKhwai = 0x0E04, kNgoNgu = 0x0E07, kChoChan = 0x0E08,
                   kSoSo = 0x0E0B, kYoYing = 0x0E0D, kNoNen = 0x0E13, kDoDek = 0x0E14, kToTao = 0x0E15,
                   kThoThahan = 0x0E17, kNoNu = 0x0E19, kBoBaimai = 0x0E1A, kPoPla = 0x0E1B, kPhoPhung = 0x0E1C,
                   kPhoPhan = 0x0E1E, kFoFan = 0x0E1F, kMoMa = 0x0E21, kYoYak = 0x0E22, kRoRua = 0x0E23,
                   kRue = 0x0E24, kLoLing = 0x0E25, kLue = 0x0E26, kWoWaen = 0x0E27, kSoSala = 0x0E28,
                   kSoRusi = 0x0E29, kSoSua = 0x0E2A, kHoHip = 0x0E2B, kLoChula = 0x0E2C, kOAng = 0x0E2D;
constexpr char32_t kSaraA = 0x0E30, kMaiHanAkat = 0x0E31, kSaraAa = 0x0E32, kSaraAm = 0x0E33, kSaraI = 0x0E34,
                   kSaraIi = 0x0E35, kSaraUe = 0x0E36, kSaraUee = 0x0E37, kSaraU = 0x0E38, kSaraUu = 0x0E39,
                   kSaraE = 0x0E40, kSaraAe = 0x0E41, kSaraO = 0x0E42, kSaraAiMaimuan = 0x0E43,
                   kSaraAiMaimalai = 0x0E44, kLakkhangyao = 0x0E45, kMaiTaiKhu = 0x0E47, kMaiEk = 0x0E48,
                   kMaiTho = 0x0E49, kMaiTri = 0x0E4A, kMaiChattawa = 0x0E4B;

const Letter* letter(char32_t c) { return is_thai_consonant(c) ? &kLetters[c - 0x0E01] : nullptr; }

bool is_low_sonorant(char32_t c) {
  return c == kNgoNgu || c == kYoYing || c == kNoNen || c == kNoNu || c == kMoMa || c == kYoYak || c == kRoRua ||
         c == kLoLing || c == kWoWaen || c == kLoChula;
}

// A few values kept in place (the parser asks for them at every letter).
template <typename T, size_t N>
class SmallList {
 public:
  void push_back(const T& value) {
    if (size_ < N) items_[size_++] = value;
  }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  size_t size() const { return size_; }

 private:
  std::array<T, N> items_;
  size_t size_ = 0;
};

// How the letter of a doubled final is read again: with an unwritten a
// (ราชการ), as the head of a cluster (อัตรา) or with its own vowel
// (ประวัติศาสตร์).
enum class Next : uint8_t { Bare, Cluster, Written };

// A syllable as the parser reads it: what the tone rules need besides the phonemes.
struct Reading {
  Syllable syllable;
  Class cls = Class::Mid;
  int tone_mark = 0;         // 0 none, 1 ่, 2 ้, 3 ๊, 4 ๋, 5 the falling tone of ก็
  bool bare_a = false;       // a lone consonant read with unwritten short a
  bool sonorant_onset = false;  // a single low sonorant, which a bare a before it may lead
  bool doubled = false;      // the final letter is read again as the next initial
  bool linking = false;      // the syllable of a final read again (ชะ of ราชการ)
  double link_bonus = 0;     // what a doubled final costs less where it links (links())
  Next next = Next::Bare;    // … with an unwritten a, in a cluster, or with its written vowel
  bool inherent_o = false;   // a consonant and a final with unwritten o between (คน)
  bool loan_er = false;      // เ–อร์ of an English loan (มิเตอร์), falling after the first syllable
  bool vowel_first = false;  // written from a leading vowel (โมย of ขโมย)
  std::optional<Syllable> lead;  // a consonant with unwritten a before the syllable (เขมา)
  Class lead_cls = Class::Mid;
  bool skip = false;         // a stray letter no reading covers, left unsaid
  size_t end = 0;
  double cost = 0;
};

struct Onset {
  size_t end;  // after the onset letters
  Phone initial;
  Phone second;
  Class cls;
  bool sonorant;
  double cost;
  size_t begin = SIZE_MAX;  // the first onset letter
};

class Parser {
 public:
  explicit Parser(std::u32string_view s) : s_(s), link_at_(s.size(), false) {
    for (size_t i = 0; i < s.size(); ++i) {
      const char32_t c = s[i];
      has_tone_mark_ = has_tone_mark_ || is_tone_mark(c);
      indic_ = indic_ || c == 0x0E06 || c == 0x0E0C || (c >= 0x0E0E && c <= 0x0E13) || c == 0x0E18 || c == 0x0E20 ||
               c == kSoSala || c == kSoRusi || c == kLoChula || (c == kRoRua && i + 1 < s.size() && s[i + 1] == kRoRua);
    }
  }

  // With `spans`, also the letters each syllable was read from (a syllable
  // of an unwritten a before a leading vowel shares its syllable's letters).
  Pronunciation parse(std::vector<std::pair<size_t, size_t>>* spans = nullptr) {
    std::vector<Reading> path = solve();
    // A final of that reading followed by a syllable of its own may be read
    // again where Pali and Sanskrit words link (links()); the second reading
    // decides only there, so that the syllables stay as the first found them.
    bool any = false;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      const Reading& r = path[k];
      if (r.skip || r.doubled || r.syllable.coda == Coda::None || r.end == 0) continue;
      const size_t q = r.end - 1;
      if (is_thai_consonant(at(q)) && !path[k + 1].skip && !path[k + 1].lead && links(q, r.tone_mark))
        any = link_at_[q] = true;
    }
    if (any) path = solve();
    Pronunciation out;
    Reading previous;
    bool has_previous = false;
    size_t begin = 0;
    bool after_doubled = false;
    for (Reading& r : path) {
      const size_t start = begin;
      begin = r.end;
      r.linking = after_doubled;
      after_doubled = r.doubled;
      if (r.skip) continue;
      if (spans) spans->emplace_back(start, r.end);
      if (r.lead) {
        if (spans) spans->emplace_back(start, r.end);
        // Its unwritten a is a dead syllable; a high or mid one leads a sonorant.
        Reading lead;
        lead.syllable = *r.lead;
        lead.cls = r.lead_cls;
        lead.bare_a = true;
        apply_tone(lead, nullptr);
        out.push_back(lead.syllable);
        previous = lead;
        has_previous = true;
      }
      apply_tone(r, has_previous ? &previous : nullptr);
      out.push_back(r.syllable);
      previous = r;
      has_previous = true;
    }
    // –เ–ียม ending a longer word without tone marks is the -ium of Western
    // loans, said falling (แคลเซียม, ยูเรเนียม); Thai and Pali words have a
    // tone mark or other letters (ค่าธรรมเนียม).
    if (out.size() >= 2 && previous.cls != Class::High && !previous.tone_mark && out.back().vowel == Vowel::Ia &&
        out.back().coda == Coda::M && !has_tone_mark_ && !indic_)
      out.back().tone = Tone::Falling;
    return out;
  }

 private:
  // The cheapest readings of the whole spelling, in order.
  std::vector<Reading> solve() {
    const size_t n = s_.size();
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, kNone), best_bare(n + 1, kNone), best_cluster(n + 1, kNone);
    std::vector<Reading> chosen(n + 1), chosen_bare(n + 1), chosen_cluster(n + 1);
    best[n] = 0;
    // Backwards, so that each position knows the cheapest reading of the rest.
    // The readings at each position are found once; a second solve only
    // prices the links that parse() allowed.
    const bool first = read_begin_.empty();
    if (first) {
      read_begin_.assign(n, 0);
      read_end_.assign(n, 0);
    }
    for (size_t p = n; p-- > 0;) {
      if (first) {
        readings_.clear();
        read_at(p);
        read_begin_[p] = read_.size();
        read_.insert(read_.end(), readings_.begin(), readings_.end());
        read_end_[p] = read_.size();
      }
      for (size_t k = read_begin_[p]; k < read_end_[p]; ++k) {
        const Reading& r = read_[k];
        // A doubled final must be followed by its letter read with an unwritten
        // a (or as the head of a cluster, or with its written vowel).
        const double rest = !r.doubled || r.next == Next::Written ? best[r.end]
                            : r.next == Next::Bare                ? best_bare[r.end]
                                                                  : best_cluster[r.end];
        if (rest == kNone) continue;
        double cost = r.cost + rest + (r.doubled && link_at_[r.end] ? r.link_bonus : 0);
        // C1C2C3 is C1a-C2oC3 far more often than C1oC2-C3a (ขนม, สนุก).
        if (r.inherent_o && !r.doubled && r.end < n && chosen[r.end].bare_a) cost += kInherentOThenBareA;
        // An unwritten a is rare at the end of a word (ขนม is kha-nom, not khon-ma).
        if (r.bare_a && r.end == n) cost += kBareAAtEnd;
        if (r.bare_a && cost < best_bare[p]) {
          best_bare[p] = cost;
          chosen_bare[p] = r;
        }
        if (r.syllable.second != Phone::None && cost < best_cluster[p]) {
          best_cluster[p] = cost;
          chosen_cluster[p] = r;
        }
        if (cost < best[p]) {
          best[p] = cost;
          chosen[p] = r;
        }
      }
      // A letter no reading covers (a stray mark) is skipped at a price.
      if (best[p] == kNone && best[p + 1] != kNone) {
        best[p] = best[p + 1] + kSkippedLetter;
        chosen[p] = Reading{};
        chosen[p].end = p + 1;
        chosen[p].skip = true;
      }
    }
    std::vector<Reading> path;
    Next next = Next::Written;
    for (size_t p = 0; p < n && best[p] != kNone;) {
      const Reading& r = next == Next::Bare ? chosen_bare[p] : next == Next::Cluster ? chosen_cluster[p] : chosen[p];
      next = r.doubled ? r.next : Next::Written;
      path.push_back(r);
      p = r.end;
    }
    return path;
  }

  char32_t at(size_t i) const { return i < s_.size() ? s_[i] : 0; }

  // Where letters silenced by ์ after a syllable end (จันทร์, ศาสตร์,
  // พันธุ์), with the price of reading them silent: one letter is the rule,
  // more are rarer than a syllable of their own.
  SmallList<std::pair<size_t, double>, 12> silent_ends(size_t e) const {
    SmallList<std::pair<size_t, double>, 12> out;
    out.push_back({e, 0.0});
    for (size_t k = 1; k <= 3; ++k) {
      size_t q = e;
      bool consonants = true;
      for (size_t i = 0; i < k; ++i) consonants = consonants && is_thai_consonant(at(q + i));
      if (!consonants) break;
      q += k;
      if (at(q) == kSaraI || at(q) == kSaraU) ++q;
      // ริย์ of กษัตริย์: a vowel between the silenced letters.
      if (k == 1 && q == e + 2 && is_thai_consonant(at(q)) && at(q + 1) == kThanthakhat) ++q;
      if (at(q) == kThanthakhat) {
        out.push_back({q + 1, k == 1 ? 0.0 : k == 2 ? kAbsorb2 : 3.0});
        for (const auto& [more, cost] : silent_ends(q + 1))
          if (more != q + 1) out.push_back({more, cost + (k == 1 ? 0.0 : k == 2 ? kAbsorb2 : 3.0)});
      }
    }
    return out;
  }

  // A final at q: a consonant that can close a syllable and that no vowel or
  // mark after it claims as an initial.
  std::optional<Coda> coda_at(size_t q) const {
    const Letter* l = letter(at(q));
    if (!l || l->coda == Coda::None) return std::nullopt;
    const char32_t next = at(q + 1);
    if (is_following_mark(next) || next == kRue) return std::nullopt;
    if ((next == kSaraI || next == kSaraU) && at(q + 2) == kThanthakhat) return std::nullopt;
    return l->coda;
  }

  // A native cluster (กร, คล, ปร …; not the loan clusters บร, ดร, ฟร) at q,
  // or with `false_clusters` also ทร สร ศร ซร read s.
  bool starts_true_cluster(size_t q, bool false_clusters = false) const {
    const char32_t c = at(q);
    if (c == kBoBaimai || c == kDoDek || c == kFoFan) return false;
    for (const Onset& o : onsets(q))
      if (o.second != Phone::None || (false_clusters && o.end == q + 2 && o.initial == Phone::S)) return true;
    return false;
  }

  // A cluster at q that begins a syllable: with its vowel (กลาง, สร้าง) or
  // closed with an unwritten o (กลม, ตรง).
  bool cluster_syllable_at(size_t q) const {
    if (!starts_true_cluster(q, true) || (at(q + 1) == kRoRua && at(q + 2) == kRoRua)) return false;
    size_t v = q + 2;
    if (is_tone_mark(at(v))) ++v;
    return is_following_mark(at(v)) || at(v) == kOAng || (coda_at(v) && !is_following_mark(at(v + 1)));
  }

  SmallList<Onset, 8> onsets(size_t q) const {
    SmallList<Onset, 8> out = onsets_without_begin(q);
    for (Onset& o : out) o.begin = q;
    return out;
  }

  SmallList<Onset, 8> onsets_without_begin(size_t q) const {
    SmallList<Onset, 8> out;
    const char32_t c1 = at(q);
    const Letter* l1 = letter(c1);
    if (!l1 || c1 == kRue || c1 == kLue) return out;
    out.push_back({q + 1, l1->initial, Phone::None, l1->cls, is_low_sonorant(c1), 0});
    const char32_t c2 = at(q + 1);
    const Letter* l2 = letter(c2);
    if (!l2) return out;
    // The second consonant of an onset needs a vowel after it, written or not.
    const bool r = c2 == kRoRua, l = c2 == kLoLing, w = c2 == kWoWaen;
    const bool true_cluster =
        ((c1 == kKoKai || c1 == kKhoKhai || c1 == kKhoKhwai) && (r || l || w)) ||
        ((c1 == kPoPla || c1 == kPhoPhan) && (r || l)) || (c1 == kToTao && r) || (c1 == kPhoPhung && l) ||
        ((c1 == kBoBaimai || c1 == kFoFan) && (r || l)) || (c1 == kDoDek && r);
    // บริ is bɔɔ-ri, never bri; รร is a vowel, not the ร of a cluster (บรรทม).
    if (true_cluster && !(c1 == kBoBaimai && r && at(q + 2) == kSaraI) &&
        !(r && at(q + 2) == kRoRua && !is_following_mark(at(q + 3))))
      out.push_back({q + 2, l1->initial, l2->initial, l1->cls, false, kClusterBonus});
    // ทร ซร ศร สร are read s; จร is j in จริง.
    if (r && (c1 == kThoThahan || c1 == kSoSo || c1 == kSoSala || c1 == kSoSua))
      out.push_back({q + 2, Phone::S, Phone::None, l1->cls, false, kClusterBonus});
    if (r && c1 == kChoChan && at(q + 2) == kSaraI && at(q + 3) == kNgoNgu)
      out.push_back({q + 2, Phone::C, Phone::None, Class::Mid, false, -0.05});
    // Leading ห makes a sonorant high; อ before ย makes it mid.
    if (c1 == kHoHip && is_low_sonorant(c2)) out.push_back({q + 2, l2->initial, Phone::None, Class::High, false, -0.1});
    if (c1 == kOAng && c2 == kYoYak) out.push_back({q + 2, Phone::Y, Phone::None, Class::Mid, false, -0.1});
    return out;
  }

  // A doubled final (end at its letter) is read again as `next` says.
  void add(const Onset& o, size_t end, Vowel v, bool long_vowel, Coda coda, int tone, double cost, bool bare_a = false,
           bool doubled = false, Next next = Next::Bare) {
    Reading r;
    r.doubled = doubled;
    r.next = next;
    r.inherent_o = inherent_o_;
    r.loan_er = loan_er_;
    r.vowel_first = o.begin != SIZE_MAX && o.begin > 0 && is_leading_vowel(at(o.begin - 1));
    inherent_o_ = loan_er_ = false;
    r.syllable = {o.initial, o.second, v, long_vowel, coda, Tone::Mid};
    r.cls = o.cls;
    r.tone_mark = tone;
    r.bare_a = bare_a;
    r.sonorant_onset = o.sonorant;
    r.cost = 1.0 + o.cost + cost;
    if (doubled) {
      r.end = end;
      readings_.push_back(r);
      return;
    }
    for (const auto& [silent_end, price] : silent_ends(end)) {
      Reading with = r;
      with.end = silent_end;
      with.cost += price;
      readings_.push_back(with);
    }
  }

  // Adds the reading with the final at q, if there is one, and the open one when `open` allows it.
  // A vowel on the last letter of a Pali word after a written vowel is not
  // said (ชาติ chaat, เหตุ heet, ประวัติ pra-wat): the letter is the final.
  void add_silent_last_vowel(const Onset& o, size_t q, Vowel v, bool long_vowel, int tone, double cost) {
    const Letter* l = letter(at(q));
    const bool stop = l && (l->coda == Coda::K || l->coda == Coda::T || l->coda == Coda::P || l->coda == Coda::M);
    if (!stop || !(long_vowel || v == Vowel::A) || (at(q + 1) != kSaraI && at(q + 1) != kSaraU)) return;
    // At the end of the word, or before a consonant in a compound (ชาตินิยม, ภูมิใจ).
    if (q + 2 == s_.size()) add(o, q + 2, v, long_vowel, l->coda, tone, cost + kSilentFinalVowel);
    else if (long_vowel && is_thai_consonant(at(q + 2)) && !is_following_mark(at(q + 3)))
      add(o, q + 2, v, long_vowel, l->coda, tone, cost + kSilentInnerVowel);
  }

  void add_with_coda(const Onset& o, size_t q, Vowel v, bool long_vowel, int tone, double cost, bool open = true,
                     bool open_after_h = false) {
    add_silent_last_vowel(o, q, v, long_vowel, tone, cost);
    // A silenced letter before the final (การ์ด, ฟาร์ม) is skipped.
    if (is_thai_consonant(at(q)) && at(q + 1) == kThanthakhat && coda_at(q + 2)) {
      add_closed(o, q + 2, v, long_vowel, *coda_at(q + 2), tone, cost);
    }
    const auto coda = coda_at(q);
    // ี and ู under ่ or ้ rarely take a final (ผู้|ปกครอง, ที่|จริง, คู่|สมรส), nor any
    // vowel under them a letter Thai words do not end in (น่า|สนใจ).
    const bool rarely_closed = (tone == 1 || tone == 2) &&
                               ((long_vowel && (v == Vowel::I || v == Vowel::U)) || !native_final(at(q)));
    if (coda) add_closed(o, q, v, long_vowel, *coda, tone, cost + (rarely_closed ? kClosedUnderMark : 0));
    // A ร after a long vowel and before another consonant of a Pali or
    // Sanskrit word begins a syllable with an unwritten a (สารภาพ saa-ra-phaap,
    // มารยาท, พิจารณา, โทรทัศน์); not after เ–ีย (เสถียร), nor where it makes a
    // cluster with the consonant before it (โปรตีน, เครดิต), nor in การ
    // (การพิจารณา, ตุลาการ).
    const bool kaan = v == Vowel::A && q >= 2 && at(q - 2) == kKoKai && at(q - 1) == kSaraAa;
    if (coda && at(q) == kRoRua && long_vowel && v != Vowel::Ia && !tone && q + 2 < s_.size() &&
        at(q + 2) != kThanthakhat && !kaan && !clusters_with_ro(o.end - 1) && pali_like_after(q))
      add(o, q, v, long_vowel, Coda::None, tone, cost + kLongBeforeRo, false, true);
    // A consonant that could close the syllable mostly does (หมากรุก is
    // maak-ruk, not maa-kruk).
    // But not before a cluster with its vowel (ภาษากลาง, กระบี่กระบอง).
    const bool cluster_after = coda && long_vowel && (rarely_closed || cluster_syllable_at(q));
    if (open)
      add(o, q, v, long_vowel, Coda::None, tone,
          cost + (coda && !cluster_after ? kOpenBeforeFinal : 0) + (open_after_h ? kOpenAfterLeadingH : 0));
  }

  // A syllable closed by the letter at q. In words of Pali and Sanskrit the
  // final letter is often read twice, as the final and as the initial of an
  // unwritten a after it (ราชการ raat-cha-gaan, คุณภาพ khun-na-phaap); letters
  // that native words never end in make that likelier.
  void add_closed(const Onset& o, size_t q, Vowel v, bool long_vowel, Coda coda, int tone, double cost,
                  bool inherent_o = false) {
    // ย and ว close only the vowels Thai has glide endings for (–าย –ัย –ุย
    // –อย โ–ย เ–ย –วย เ–ือย; –าว –ิว เ–็ว เ–ว แ–ว เ–ียว); after any other
    // they begin a syllable of their own (อริยะ a-ri-ya, ชีวภาพ chii-wa-phaap).
    // At the end of a word a few more are heard in interjections and Chinese names (หูย, กึ๋ย, โถว).
    const bool last = q + 1 == s_.size();
    const bool odd_j = coda == Coda::J && !glide_j_after(v, long_vowel, inherent_o);
    const bool odd_w = coda == Coda::W && !glide_w_after(v, long_vowel);
    if ((odd_j && !(last && (v == Vowel::U || v == Vowel::Ue))) || (odd_w && !(last && v == Vowel::O && long_vowel)))
      return;
    inherent_o_ = inherent_o;
    if (said_short(v, o.cls, tone, coda)) long_vowel = false;
    add(o, q + 1, v, long_vowel, coda, tone, cost);
    // A ร after the final at the end of a word is not said (บัตร, สมัคร, เพชร).
    inherent_o_ = inherent_o;
    if (at(q + 1) == kRoRua && q + 2 == s_.size()) add(o, q + 2, v, long_vowel, coda, tone, cost + 0.1);
    // Also before another word of a compound (บัตรเครดิต).
    if (at(q + 1) == kRoRua && q + 2 < s_.size() && at(q + 2) != kRoRua &&
        (is_leading_vowel(at(q + 2)) || (is_thai_consonant(at(q + 2)) && !is_following_mark(at(q + 3)))))
      add(o, q + 2, v, long_vowel, coda, tone, cost + kSilentInnerRo);
    inherent_o_ = inherent_o;
    const char32_t f = at(q);
    const bool native = !after_ro_ro_ && (f == kKoKai || f == kNgoNgu || f == kDoDek || f == kNoNu ||
                                          f == kBoBaimai || f == kMoMa || f == kYoYak || f == kWoWaen);
    // A final ต or ป after ั and before ร is also read as the head of the
    // cluster ตร or ปร (อัตรา at-traa, ศัตรู, อัปรีย์).
    if (!tone && v == Vowel::A && !long_vowel && (at(q) == kToTao || at(q) == kPoPla) && at(q + 1) == kRoRua &&
        at(q + 2) != kRoRua && at(q + 2) != kThanthakhat && !is_tone_mark(at(q + 2)))
      add(o, q, v, long_vowel, coda, tone, cost + kDoubleCluster, false, true, Next::Cluster);
    if (coda != Coda::J && coda != Coda::W && letter(at(q + 1)) && !is_following_mark(at(q + 1)) &&
        !is_leading_vowel(at(q + 1))) {
      add(o, q, v, long_vowel, coda, tone, cost + (native ? kDoubleNative : kDoubleLoan), false, true);
      if (!native) readings_.back().link_bonus = kLink;
    }
  }

  // Whether the final at q, read again, is a linking syllable of Pali and
  // Sanskrit (ราชการ raat-cha-gaan, มัธยม mat-tha-yom). Not where the next
  // letter follows the final as Pali and Sanskrit write their consonant
  // groups: a letter of the final's own row of the alphabet (สัญญา, มัจฉา,
  // สัมผัส), the groups สต สถ สด ษฐ and a dental stop before ส (คริสต์,
  // สวัสดี, เศรษฐี, อุตสาหะ), or ห after a final (ตัณหา, ปัญหา); not where
  // either letter is one those languages lack (ซ ฝ ฟ ฮ: วัคซีน) or the
  // syllables have a tone mark or a Thai vowel (ือ ึ); not before a cluster.
  bool links(size_t q, int tone) const {
    const char32_t f = at(q), c = at(q + 1), next = at(q + 2);
    if (tone || f == kRoRua || !is_thai_consonant(c) || c == kRue || c == kLue || c == kHoHip) return false;
    if (c == f || (row_of(f) == row_of(c) && row_of(f) != kNoRow) || (f == kSoRusi && c == 0x0E10) ||
        (f == kSoSua && (c == kToTao || c == 0x0E16 || c == kDoDek)) || (row_of(f) == 3 && f != kNoNu && c == kSoSua))
      return false;
    if (thai_only(f) || thai_only(c) || cluster_syllable_at(q + 1)) return false;
    return !is_tone_mark(next) && next != kSaraUe && next != kSaraUee;
  }

  // The row (วรรค) of the Pali alphabet a consonant belongs to: ก จ ฏ ต ป
  // or none (ย ร ล ว ศ ษ ส ห ฬ อ).
  static constexpr int kNoRow = 5;
  static int row_of(char32_t c) {
    if (c >= kKoKai && c <= kNgoNgu) return 0;
    if (c >= kChoChan && c <= kYoYing) return 1;
    if (c >= 0x0E0E && c <= kNoNen) return 2;  // ฎ … ณ
    if (c >= kDoDek && c <= kNoNu) return 3;
    if (c >= kBoBaimai && c <= kMoMa) return 4;
    return kNoRow;
  }

  // The letters Thai words end in: ก ง ด น บ ม ย ว (and ต, the mid-class t).
  static bool native_final(char32_t c) {
    return c == kKoKai || c == kNgoNgu || c == kDoDek || c == kNoNu || c == kBoBaimai || c == kMoMa || c == kYoYak ||
           c == kWoWaen || c == kToTao;
  }

  // Letters Thai added for its own sounds, absent from Pali and Sanskrit.
  static bool thai_only(char32_t c) {
    return c == 0x0E03 || c == 0x0E05 || c == kSoSo || c == kFoFan || c == 0x0E1D || c == 0x0E2E;
  }

  // The consonant at q and a ร after it can be read as one cluster.
  bool clusters_with_ro(size_t q) const {
    if (at(q + 1) != kRoRua) return false;
    for (const Onset& o : onsets(q))
      if (o.second == Phone::R) return true;
    return false;
  }

  // The letter after q begins a syllable that a Pali or Sanskrit word could
  // have: a consonant of those languages, without a tone mark or a Thai vowel.
  bool pali_like_after(size_t q) const {
    const char32_t c = at(q + 1), next = at(q + 2);
    if (!is_thai_consonant(c) || c == kRue || c == kLue || c == kRoRua || thai_only(c)) return false;
    if ((c == kHoHip && is_low_sonorant(next)) || starts_true_cluster(q + 1, true)) return false;
    return !is_tone_mark(next) && next != kSaraUe && next != kSaraUee && next != kSaraAm &&
           !(next == kMaiHanAkat && at(q + 3) == kWoWaen);
  }

  // Before a final, e ɛ and ɔ written long are mostly said short under a
  // tone mark: e under ่ and ้ (เล่น, เต้น); ɛ under ่ (แต่ง) but not ้
  // (แท้ง); ɔ under ่ (กล่อง, อร่อย) but not in –่อน after a mid or high
  // consonant (ก่อน, อ่อน), and under ้ after a mid or high consonant (ห้อง,
  // กล้อง, ก้อย) but not before น (ก้อน), nor after a low one (น้อง, ร้อน).
  // Under ๊ and ๋ all three are short (เก๋ง, แบ๊ว, ก๊อก).
  static bool said_short(Vowel v, Class cls, int tone, Coda coda) {
    if (coda == Coda::W || coda == Coda::None) return false;
    if (tone == 3 || tone == 4) return v == Vowel::E || v == Vowel::Ae || v == Vowel::Aw;
    switch (v) {
      case Vowel::E: return tone == 1 || tone == 2;
      case Vowel::Ae: return tone == 1;
      case Vowel::Aw:
        if (tone == 1) return !(coda == Coda::N && cls != Class::Low);
        return tone == 2 && cls != Class::Low && coda != Coda::N;
      default: return false;
    }
  }

  static bool glide_j_after(Vowel v, bool long_vowel, bool inherent_o) {
    switch (v) {
      case Vowel::A: case Vowel::Aw: case Vowel::Ua: case Vowel::Uea: return true;
      case Vowel::U: return !long_vowel;
      case Vowel::O: return !inherent_o;
      case Vowel::Oe: return long_vowel;
      default: return false;
    }
  }
  static bool glide_w_after(Vowel v, bool long_vowel) {
    switch (v) {
      case Vowel::A: case Vowel::E: case Vowel::Ae: case Vowel::Ia: return true;
      case Vowel::I: return !long_vowel;
      default: return false;
    }
  }

  static int tone_mark_of(char32_t c) {
    switch (c) {
      case kMaiEk: return 1;
      case kMaiTho: return 2;
      case kMaiTri: return 3;
      case kMaiChattawa: return 4;
      default: return 0;
    }
  }

  void read_at(size_t p) {
    const char32_t c = at(p);
    if (c == kRue || c == kLue) {
      read_rue(Onset{p + 1, c == kRue ? Phone::R : Phone::L, Phone::None, Class::Low, false, 0});
      return;
    }
    if (is_leading_vowel(c)) {
      for (const Onset& o : onsets(p + 1)) read_after_leading_vowel(c, o);
      // A consonant before the one that the vowel belongs to takes an
      // unwritten a: เขมา kha-mǎo, แสดง sa-dɛɛŋ, เฉลย cha-lə̌əy, เมล็ด ma-lét.
      // High consonants do so often (and lead a sonorant's tone), others
      // mostly where the vowel could not be read otherwise.
      const Letter* first = letter(at(p + 1));
      const size_t after = is_tone_mark(at(p + 3)) ? p + 4 : p + 3;
      const bool vowel_on_second = is_following_mark(at(after));
      if (first && at(p + 1) != kHoHip && at(p + 1) != kRue && at(p + 1) != kLue && letter(at(p + 2)) &&
          (first->cls == Class::High || vowel_on_second)) {
        const size_t before = readings_.size();
        for (const Onset& o : onsets(p + 2)) read_after_leading_vowel(c, o);
        for (size_t k = before; k < readings_.size(); ++k) {
          Reading& r = readings_[k];
          r.lead = Syllable{first->initial, Phone::None, Vowel::A, false, Coda::None, Tone::Mid};
          r.lead_cls = first->cls;
          r.cost += first->cls != Class::High ? kLeadOther : r.sonorant_onset ? kLeadBeforeSonorant : kLeadBeforeOther;
        }
      }
      return;
    }
    for (const Onset& o : onsets(p)) {
      // A consonant before ฤ makes a cluster with its r: อังกฤษ, ทฤษฎี.
      if (o.second == Phone::None && at(o.end) == kRue && o.end == p + 1) {
        // ฤ is ri after ก ต ท ป ศ ส (อังกฤษ, ทฤษฎี) and rʉ after ค น พ ม ห (พฤษภาคม).
        const char32_t c1 = at(p);
        const bool rue = c1 == kKhoKhwai || c1 == kNoNu || c1 == kPhoPhan || c1 == kMoMa || c1 == kHoHip;
        read_rue(Onset{o.end + 1, o.initial, Phone::R, o.cls, false, 0}, rue ? Vowel::Ue : Vowel::I);
        continue;
      }
      read_after_onset(o);
    }
  }

  // ฤ (and ฦ): a vowel of its own, rʉ alone (ฤดู) or the r and vowel of a
  // cluster after a consonant; ฤๅ is long.
  void read_rue(Onset o, std::optional<Vowel> after_consonant = std::nullopt) {
    size_t q = o.end;
    if (at(q) == kLakkhangyao) {
      add(o, q + 1, Vowel::Ue, true, Coda::None, 0, 0);
      return;
    }
    const int tone = tone_mark_of(at(q));
    if (tone) ++q;
    if (const auto coda = coda_at(q))
      add_closed(o, q, after_consonant.value_or(Vowel::I), false, *coda, tone, after_consonant ? 0 : 0.3);
    add(o, q, after_consonant.value_or(Vowel::Ue), false, Coda::None, tone, 0.2);
    // Like ั, closed by a letter that has a vowel of its own (พฤติกรรม phruet-ti-kam).
    if (const Letter* l = letter(at(q)); after_consonant && l && l->coda != Coda::None &&
                                         (at(q + 1) == kSaraI || at(q + 1) == kSaraU) && at(q + 2) != kThanthakhat)
      add(o, q, *after_consonant, false, l->coda, tone, kRelinkedFinal, false, true, Next::Written);
  }

  void read_after_onset(const Onset& o) {
    size_t q = o.end;
    int tone = tone_mark_of(at(q));
    if (tone) ++q;
    const char32_t v = at(q);
    switch (v) {
      case kSaraA: add(o, q + 1, Vowel::A, false, Coda::None, tone, 0); return;
      case kMaiHanAkat: {
        ++q;
        if (!tone && (tone = tone_mark_of(at(q)))) ++q;
        if (at(q) == kWoWaen) {
          if (at(q + 1) == kSaraA) add(o, q + 2, Vowel::Ua, true, Coda::None, tone, 0);
          else add_with_coda(o, q + 1, Vowel::Ua, true, tone, 0);
          return;
        }
        if (at(q) == kYoYak && !is_following_mark(at(q + 1))) {
          add(o, q + 1, Vowel::A, false, Coda::J, tone, 0);
          return;
        }
        if (const auto coda = coda_at(q)) add_closed(o, q, Vowel::A, false, *coda, tone, 0);
        add_silent_last_vowel(o, q, Vowel::A, false, tone, 0);
        // ั needs a final: a letter with a vowel of its own after it closes
        // the syllable and begins the next (ประวัติศาสตร์ wat-ti-saat, อัฐิ at-thi).
        if (const Letter* l = letter(at(q));
            l && l->coda != Coda::None && (at(q + 1) == kSaraI || at(q + 1) == kSaraU) && at(q + 2) != kThanthakhat)
          add(o, q, Vowel::A, false, l->coda, tone, kRelinkedFinal, false, true, Next::Written);
        return;
      }
      case kSaraI: case kSaraIi: case kSaraUe: case kSaraU: case kSaraUu: {
        ++q;
        if (!tone && (tone = tone_mark_of(at(q)))) ++q;
        const Vowel vowel = v == kSaraI || v == kSaraIi ? Vowel::I : v == kSaraUe ? Vowel::Ue : Vowel::U;
        add_with_coda(o, q, vowel, v == kSaraIi || v == kSaraUu, tone, 0);
        return;
      }
      case kSaraUee: {
        ++q;
        if (!tone && (tone = tone_mark_of(at(q)))) ++q;
        if (at(q) == kOAng) add_with_coda(o, q + 1, Vowel::Ue, true, tone, 0);
        else if (const auto coda = coda_at(q)) add_closed(o, q, Vowel::Ue, true, *coda, tone, 0);
        return;
      }
      case kMaiTaiKhu:
        ++q;
        if (at(q) == kOAng) {  // น็อก: a short ɔ
          if (const auto coda = coda_at(q + 1)) add(o, q + 2, Vowel::Aw, false, *coda, tone, 0);
        } else if (!is_thai_consonant(at(q)) || q + 1 >= s_.size()) {  // ก็, at the end of its word
          add(o, q, Vowel::Aw, false, Coda::None, 5, 0.2);
        } else {
          add(o, q, Vowel::Aw, false, Coda::None, 5, 2.0);
        }
        return;
      case kSaraAa:
        add_with_coda(o, q + 1, Vowel::A, true, tone, 0);
        return;
      case kSaraAm: add(o, q + 1, Vowel::A, false, Coda::M, tone, 0); return;
      default: break;
    }
    if (v == kOAng) add_with_coda(o, q + 1, Vowel::Aw, true, tone, 0.05);
    // ว between consonants is the vowel ua (สวย, ส่วน, ขวด).
    if (v == kWoWaen && letter(at(q + 1)) && !is_following_mark(at(q + 2))) {
      if (const auto coda = coda_at(q + 1)) add(o, q + 2, Vowel::Ua, true, *coda, tone, 0.1);
    }
    // รร: a short a, closed by the letter after or else by n (กรรม, บรรยาย).
    if (v == kRoRua && at(q + 1) == kRoRua && !tone) {
      if (const auto coda = coda_at(q + 2)) {
        after_ro_ro_ = true;  // a Sanskrit syllable: its final links like a Pali one (กรรมการ)
        add_closed(o, q + 2, Vowel::A, false, *coda, 0, 0.1);
        after_ro_ro_ = false;
      }
      // Or closed by n when the letter after begins the next syllable (บรรทม ban-thom).
      add(o, q + 2, Vowel::A, false, Coda::N, 0, coda_at(q + 2) ? 0.8 : 0.1);
      return;
    }
    // Unwritten vowels: o before a final (คน, ผม), ɔɔ before a final ร (พร, นคร), a alone (สบาย).
    if (const auto coda = coda_at(q)) {
      // อ and ว rarely begin a syllable of unwritten o (ฉลอง is cha-lɔ̌ɔŋ, ขบวน kha-buan).
      const double carrier =
          (o.initial == Phone::Glottal || o.initial == Phone::W) && o.second == Phone::None ? kInherentOnCarrier : 0;
      // Nor close on the first letter of a cluster with its vowel (สตรี sa-dtrii, ไอศกรีม).
      const double cluster = starts_true_cluster(q) && is_following_mark(at(q + 2)) ? kInherentOBeforeCluster : 0;
      if (v == kRoRua) {
        add(o, q + 1, Vowel::Aw, true, Coda::N, tone, 1.2);
        // Before another consonant the ร of a Pali or Sanskrit word begins a
        // syllable: C-ɔɔ-ra (ทรมาน thɔɔ-ra-maan, มรดก mɔɔ-ra-dok, ธรณี),
        // unless C and ร make a cluster (กรด, ครอง). The ร then has an unwritten a.
        if (!tone && o.second == Phone::None && o.end == q && at(q - 1) != kRoRua && !starts_true_cluster(q - 1) &&
            q + 2 < s_.size() && at(q + 1) != kOAng && at(q + 1) != kWoWaen && at(q + 2) != kThanthakhat &&
            pali_like_after(q))
          add(o, q, Vowel::Aw, true, Coda::None, 0, kOpenBeforeRo, false, true);
      }
      else add_closed(o, q, Vowel::O, false, *coda, tone, kInherentO + carrier + cluster, true);
    }
    add(o, q, Vowel::A, false, Coda::None, tone, kBareA, tone == 0);
    // บ before ริ is bɔɔ (บริษัท, บริการ, บริเวณ), and so is the บ of บดี (อธิบดี, เสนาบดี).
    if (s_[o.end - 1] == kBoBaimai && o.second == Phone::None &&
        ((at(q) == kRoRua && at(q + 1) == kSaraI) || (at(q) == kDoDek && at(q + 1) == kSaraIi)))
      add(o, q, Vowel::Aw, true, Coda::None, 0, -0.6);
  }

  void read_after_leading_vowel(char32_t lead, const Onset& o) {
    size_t q = o.end;
    int tone = tone_mark_of(at(q));
    if (tone) ++q;
    const char32_t v = at(q);
    if (lead == kSaraAiMaimuan || lead == kSaraAiMaimalai) {
      // ไทย: a ย after ไ– with no vowel of its own is silent.
      if (lead == kSaraAiMaimalai && v == kYoYak && !is_following_mark(at(q + 1)))
        add(o, q + 1, Vowel::A, false, Coda::J, tone, 0.2);
      add(o, q, Vowel::A, false, Coda::J, tone, 0);
      return;
    }
    if (lead == kSaraO) {
      if (v == kSaraA) add(o, q + 1, Vowel::O, false, Coda::None, tone, 0);
      else add_with_coda(o, q, Vowel::O, true, tone, 0, true, led_by_h(o));
      return;
    }
    if (lead == kSaraAe) {
      if (v == kSaraA) add(o, q + 1, Vowel::Ae, false, Coda::None, tone, 0);
      else if (v == kMaiTaiKhu) {
        if (const auto coda = coda_at(q + 1)) add(o, q + 2, Vowel::Ae, false, *coda, tone, 0);
      } else add_with_coda(o, q, Vowel::Ae, true, tone, 0, true, led_by_h(o));
      return;
    }
    // เ
    switch (v) {
      case kSaraA: add(o, q + 1, Vowel::E, false, Coda::None, tone, 0); return;
      case kMaiTaiKhu:
        if (const auto coda = coda_at(q + 1)) add(o, q + 2, Vowel::E, false, *coda, tone, 0);
        return;
      case kSaraAa:
        if (at(q + 1) == kSaraA) add(o, q + 2, Vowel::Aw, false, Coda::None, tone, 0);
        else add(o, q + 1, Vowel::A, false, Coda::W, tone, 0);
        return;
      case kOAng:
        if (at(q + 1) == kSaraA) add(o, q + 2, Vowel::Oe, false, Coda::None, tone, 0);
        else if (at(q + 1) == kRoRua && at(q + 2) == kThanthakhat && !tone) {
          loan_er_ = true;
          add(o, q + 1, Vowel::Oe, true, Coda::None, 0, 0);
        } else add_with_coda(o, q + 1, Vowel::Oe, true, tone, 0);
        return;
      case kSaraI: {
        ++q;
        if (!tone && (tone = tone_mark_of(at(q)))) ++q;
        if (const auto coda = coda_at(q)) add_closed(o, q, Vowel::Oe, true, *coda, tone, 0);
        // A letter silenced before the final (เทิร์น thəən, เสิร์ฟ).
        if (is_thai_consonant(at(q)) && at(q + 1) == kThanthakhat && coda_at(q + 2))
          add_closed(o, q + 2, Vowel::Oe, true, *coda_at(q + 2), tone, 0);
        return;
      }
      case kSaraIi: case kSaraUee: {
        ++q;
        if (!tone && (tone = tone_mark_of(at(q)))) ++q;
        const char32_t glide = v == kSaraIi ? kYoYak : kOAng;
        if (at(q) != glide) return;
        const Vowel vowel = v == kSaraIi ? Vowel::Ia : Vowel::Uea;
        if (at(q + 1) == kSaraA) add(o, q + 2, vowel, true, Coda::None, tone, 0);
        else add_with_coda(o, q + 1, vowel, true, tone, 0);
        return;
      }
      case kYoYak:
        if (!is_following_mark(at(q + 1))) {
          add(o, q + 1, Vowel::Oe, true, Coda::J, tone, 0);
          return;
        }
        break;
      default: break;
    }
    add_with_coda(o, q, Vowel::E, true, tone, 0, true, led_by_h(o));
  }

  // A sonorant made high by a ห before it.
  bool led_by_h(const Onset& o) const {
    const char32_t c = o.end >= 1 ? s_[o.end - 1] : 0;
    return o.second == Phone::None && o.cls == Class::High && o.end >= 2 && s_[o.end - 2] == kHoHip &&
           (c == kNgoNgu || c == kNoNu || c == kMoMa || c == kWoWaen || c == kYoYak);
  }

  static void apply_tone(Reading& r, const Reading* previous) {
    if (r.loan_er && previous) {
      r.syllable.tone = Tone::Falling;
      return;
    }
    Class cls = r.cls;
    // An unwritten a on a high or mid consonant leads the sonorant after it:
    // ขนม kha-nǒm, ตลาด ta-làat.
    // อ leads only ย (อย above); อร่อย is one of the course's fixed words.
    // Not across a leading vowel written between them: ขโมย kha-mooy, สแลง
    // sa-lɛɛŋ (but เสนอ sa-nə̌ə, where the vowel stands before both).
    // Nor does the syllable of a final read again (จิตวิทยา jit-ta-wit).
    if (previous && previous->bare_a && !previous->linking && previous->syllable.second == Phone::None &&
        previous->cls != Class::Low && previous->syllable.initial != Phone::Glottal && r.sonorant_onset &&
        !(r.vowel_first && !r.lead))
      cls = previous->cls;
    // So does the ป of ประ (ประโยค pra-yook, ประวัติ pra-wat, ประมาท).
    if (previous && previous->syllable.initial == Phone::P && previous->syllable.second == Phone::R &&
        previous->syllable.vowel == Vowel::A && !previous->syllable.long_vowel &&
        previous->syllable.coda == Coda::None && r.sonorant_onset)
      cls = Class::Mid;
    Syllable& s = r.syllable;
    const bool dead = s.coda == Coda::K || s.coda == Coda::T || s.coda == Coda::P ||
                      (s.coda == Coda::None && !s.long_vowel);
    switch (r.tone_mark) {
      case 1: s.tone = cls == Class::Low ? Tone::Falling : Tone::Low; return;
      case 2: s.tone = cls == Class::Low ? Tone::High : Tone::Falling; return;
      case 3: s.tone = Tone::High; return;
      case 4: s.tone = Tone::Rising; return;
      case 5: s.tone = Tone::Falling; return;
      default: break;
    }
    if (cls == Class::Mid) s.tone = dead ? Tone::Low : Tone::Mid;
    else if (cls == Class::High) s.tone = dead ? Tone::Low : Tone::Rising;
    else s.tone = !dead ? Tone::Mid : s.long_vowel ? Tone::Falling : Tone::High;
  }

  std::u32string_view s_;
  std::vector<Reading> readings_;
  std::vector<Reading> read_;  // the readings at every position
  std::vector<size_t> read_begin_, read_end_;  // position p's are read_[read_begin_[p], read_end_[p])
  bool inherent_o_ = false;  // the next reading added has an unwritten o
  bool loan_er_ = false;     // the next reading added is เ–อร์
  std::vector<bool> link_at_;  // finals that may link (parse())
  bool has_tone_mark_ = false;
  bool after_ro_ro_ = false;  // the syllable being read is spelled with รร
  bool indic_ = false;  // letters only Pali and Sanskrit words use (ฆ ฌ ฎ–ณ ธ ภ ศ ษ ฬ, รร)
};

}  // namespace

std::vector<SpelledSyllable> pronounce_by_rules_spelled(std::u32string_view spelling) {
  std::u32string letters;
  std::vector<size_t> at;  // where each letter is in the spelling
  for (size_t i = 0; i < spelling.size(); ++i) {
    if (!is_thai_letter(spelling[i])) continue;
    letters += spelling[i];
    at.push_back(i);
  }
  at.push_back(spelling.size());
  std::vector<SpelledSyllable> out;
  // A consonant alone is the letter's name: ก is gɔɔ, ข is khɔ̌ɔ.
  if (letters.size() == 1 && is_thai_consonant(letters[0]) && letters[0] != kRue && letters[0] != kLue) {
    const Letter& l = kLetters[letters[0] - 0x0E01];
    out.push_back({Syllable{l.initial, Phone::None, Vowel::Aw, true, Coda::None,
                            l.cls == Class::High ? Tone::Rising : Tone::Mid},
                   at[0], at[0] + 1});
    return out;
  }
  std::vector<std::pair<size_t, size_t>> spans;
  const Pronunciation syllables = Parser(letters).parse(&spans);
  for (size_t k = 0; k < syllables.size(); ++k) out.push_back({syllables[k], at[spans[k].first], at[spans[k].second]});
  return out;
}

Pronunciation pronounce_by_rules(std::u32string_view spelling) {
  std::u32string letters;
  for (char32_t c : spelling)
    if (is_thai_letter(c)) letters += c;
  // A consonant alone is the letter's name: ก is gɔɔ, ข is khɔ̌ɔ.
  if (letters.size() == 1 && is_thai_consonant(letters[0]) && letters[0] != kRue && letters[0] != kLue) {
    const Letter& l = kLetters[letters[0] - 0x0E01];
    return {Syllable{l.initial, Phone::None, Vowel::Aw, true, Coda::None, l.cls == Class::High ? Tone::Rising : Tone::Mid}};
  }
  return Parser(letters).parse();
}

}  // namespace lomaru::thai
