// The lazily loaded modules' styles stay in the first stylesheet, in their place before the
// theme: the theme's rules win over equal ones by coming later, which a chunk's own stylesheet,
// added on a module's first visit, would undo.
import "../../kit/sheet.css";
import "../../kit/dialog.css";
import "../../kit/thinkingLine.css";
import "../../kit/deleteConfirm.css";
import "../../kit/foldableSection.css";
import "../../maker/maker.css";
import "../../kit/segmentedControl.css";
import "../../kit/loader.css";
import "../../kit/progressPanel.css";
import "../../strategies/backtests/backtests.css";
import "../../kit/pill.css";
import "../../strategies/strategies.css";
