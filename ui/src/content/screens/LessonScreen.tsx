// Until the lesson screen is built in learning/, a lesson shows its content in plain form.
export { LessonPreviewScreen as LessonScreen } from "./LessonPreviewScreen";
