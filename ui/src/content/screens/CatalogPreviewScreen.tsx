// The course at a glance: the six units and their lessons from the compiled
// catalog (no database needed), hydrated from the curriculum database.
import { useState } from "react";
import { Link } from "react-router";
import { localizedText, useLanguage, useStrings } from "@/app/i18n";
import { useRequest } from "@/bridge/useCommand";
import { ContentInlineError } from "../ContentInlineError";
import { loadUnits, retryCurriculum, type CurriculumUnits } from "../curriculumClient";
import "../contentPreview.css";

export function CatalogPreviewScreen() {
  const { languageCode } = useLanguage();
  const { t } = useStrings();
  const [units, setUnits] = useState<CurriculumUnits | null>(null);
  const [error, setError] = useState<string | null>(null);

  // The core's curriculum follows the selected language; read again when it changes.
  const catalog = useRequest((isCurrent) => loadUnits((next) => isCurrent() && setUnits(next)), [languageCode], {
    onSuccess: setError,
    onError: (failure) => setError(failure instanceof Error ? failure.message : String(failure)),
  });

  const retry = () => {
    setError(null);
    void retryCurriculum().then(catalog.reload);
  };

  return (
    <main className="content-preview" data-testid="catalog-preview">
      <h1>{t("homeTitle")}</h1>
      {error !== null && <ContentInlineError onRetry={retry} />}
      {units === null && <p>{t("loading")}</p>}
      {units?.units.map((unit) => (
        <section key={unit.id} aria-labelledby={`unit-${unit.id}`}>
          <h2 id={`unit-${unit.id}`}>{t("unitTitle", { unit: unit.id, title: localizedText(unit.title, languageCode) })}</h2>
          {unit.lessons.length === 0 ? (
            <p>{t("homepagedesktopNoLessonsYetForUnitValue", { unitId: unit.id })}</p>
          ) : (
            <ul>
              {unit.lessons.map((lesson) => (
                <li key={lesson.id}>
                  <Link to={`/lessons/${encodeURIComponent(lesson.id)}`}>
                    {t("lessonValueValue", { id: lesson.id, value: localizedText(lesson.title, languageCode) })}
                  </Link>
                </li>
              ))}
            </ul>
          )}
        </section>
      ))}
    </main>
  );
}
