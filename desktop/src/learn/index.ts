export { LearnPage } from "./page";
