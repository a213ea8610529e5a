export { ConnectorsPage } from "./page";
