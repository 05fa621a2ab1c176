import { render } from "preact";
import { App } from "./components/App";
import { installDesktopBehaviour } from "./desktop";
import "./styles/fonts.css";
import "./styles/base.css";
import "./styles/screens.css";
import "./styles/home.css";
import "./styles/dialogs.css";

installDesktopBehaviour();
const root = document.getElementById("root");
if (root) render(<App />, root);
