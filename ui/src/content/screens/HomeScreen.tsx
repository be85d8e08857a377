// Until the home screen is built, "/home" shows the course catalog preview.
export { CatalogPreviewScreen as HomeScreen } from "./CatalogPreviewScreen";
