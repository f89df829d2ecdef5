// Read-only texts that the keyboard reads (the progress log, the help): the
// caret moves with the arrow, Home, End and page keys while the text stays
// read-only, so a screen reader hears each line the caret lands on. The
// caret is drawn once the keyboard has been used in the window, as the focus
// frames are, so a window worked with the mouse looks as it always did.
#pragma once

class QPlainTextEdit;
class QTextEdit;

void MakeKeyboardReadable(QPlainTextEdit* text);
void MakeKeyboardReadable(QTextEdit* text);
