// Until the lesson screen is built, a lesson shows its content in plain form.
export { LessonPreviewScreen as LessonScreen } from "@/content/screens/LessonPreviewScreen";
