// One lesson in plain form: its title, vocabulary and worksheet items, read in
// full from the curriculum database of the selected language.
import { Navigate, useParams } from "react-router";
import { localizedText, useLanguage, useStrings } from "@/app/i18n";
import { useRequest } from "@/bridge/useCommand";
import { ContentInlineError } from "../ContentInlineError";
import { loadLesson, retryCurriculum, type CurriculumWorksheetItem } from "../curriculumClient";
import "../contentPreview.css";

function WorksheetItemPreview({ item, language }: { item: CurriculumWorksheetItem; language: string }) {
  const text = (value: Parameters<typeof localizedText>[0]) => localizedText(value, language);
  switch (item.type) {
    case "CULTURAL_NOTE":
      return (
        <>
          <h3>{text(item.title)}</h3>
          <p style={{ whiteSpace: "pre-line" }}>{text(item.content)}</p>
        </>
      );
    case "MATCHING":
      return (
        <>
          <h3>{text(item.prompt)}</h3>
          <ul>
            {item.pairs.map((pair, i) => (
              <li key={i}>
                {text(pair.prompt)} — {text(pair.answer)}
              </li>
            ))}
          </ul>
        </>
      );
    case "FILL_IN_THE_BLANK":
      return (
        <>
          <h3>{text(item.prompt)}</h3>
          <ol>
            {item.sentences.map((sentence, i) => (
              <li key={i} className="thai">
                {text(sentence.start)} <u>{sentence.correctAnswer}</u> {text(sentence.end)}
              </li>
            ))}
          </ol>
        </>
      );
    case "MULTIPLE_CHOICE":
      return (
        <>
          <h3>{text(item.prompt)}</h3>
          <ol>
            {item.questions.map((question, i) => (
              <li key={i}>
                {text(question.question)}
                <ul>
                  {question.options.map((option, o) => (
                    <li key={o}>{o === question.correctIndex ? <strong>{text(option)}</strong> : text(option)}</li>
                  ))}
                </ul>
              </li>
            ))}
          </ol>
        </>
      );
    case "JUMBLED_SENTENCE":
      return (
        <>
          <h3>{text(item.prompt)}</h3>
          <ol>
            {item.sentences.map((sentence, i) => (
              <li key={i}>
                <span className="thai">{sentence.correctOrder.join(" ")}</span>
                {sentence.hint && <> — {text(sentence.hint)}</>}
              </li>
            ))}
          </ol>
        </>
      );
    default:
      return null; // an item of another type shows nothing
  }
}

export function LessonPreviewScreen() {
  const { lessonId = "" } = useParams();
  const { languageCode } = useLanguage();
  const { t } = useStrings();
  // The wait is keyed by language and lesson: a language switch shows a fresh load.
  const read = useRequest(() => loadLesson(lessonId), [lessonId, languageCode]);
  const load = read.data ?? null;

  const retry = () => void retryCurriculum().then(read.reload);

  if (read.error !== null) {
    return (
      <main className="content-preview" data-testid="lesson-preview">
        <ContentInlineError onRetry={retry} />
      </main>
    );
  }
  if (load === null) {
    return (
      <main className="content-preview" data-testid="lesson-preview">
        <p>{t("loading")}</p>
      </main>
    );
  }
  const lesson = load.lesson;
  if (!lesson) return <Navigate to="/home" replace />;
  const language = load.languageCode;
  return (
    <main className="content-preview" data-testid="lesson-preview">
      <h1>{t("lessonValueValue", { id: lesson.id, value: localizedText(lesson.title, language) })}</h1>
      <section aria-labelledby="lesson-vocabulary">
        <h2 id="lesson-vocabulary">{t("progressVocabulary")}</h2>
        <ul>
          {lesson.vocabulary.map((word) => (
            <li key={word.thai} data-audio={word.audioUrl}>
              <span className="thai">{word.thai}</span> · {word.phonetic} · {localizedText(word.translations, language)}
            </li>
          ))}
        </ul>
      </section>
      <section aria-labelledby="lesson-worksheet">
        <h2 id="lesson-worksheet">{t("worksheets")}</h2>
        <ol className="content-preview-worksheet">
          {lesson.worksheet.map((item, i) => (
            <li key={i}>
              <WorksheetItemPreview item={item} language={language} />
            </li>
          ))}
        </ol>
      </section>
    </main>
  );
}
