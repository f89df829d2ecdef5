// The progress dialog of batches: its controls, bar, log and the ways it
// closes, and the log read line by line from the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "app/accessibility.h"
#include "app/progressdialog.h"
#include "tests/support/app_testutil.h"

namespace {

// Looks up a dialog control by the object name "idc_" followed by its id. With no window it
// returns null instead of searching, so it can be called before Create and after the window has
// gone.
template <class T>
T* Item(const CProgressDialog& dialog, int id)
{
    return dialog.GetWindow() ? dialog.GetWindow()->findChild<T*>(QStringLiteral("idc_%1").arg(id)) : nullptr;
}

// Each test gets a fresh owner widget, which becomes the window's parent, and a fresh dialog.
// closedCalls and windowDuringClose record what the closed handler saw.
class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 300);
        // The handler is installed before any Create, so every close path reaches it. The closing
        // test later swaps it for one without the append.
        dialog.SetClosedHandler([this] {
            ++closedCalls;
            // The owner's handler runs while the window still exists: a
            // running batch's end still reaches the log.
            windowDuringClose = dialog.IsWindow();
            dialog.AppendText("Done.");
        });
    }

    // Members are destroyed in reverse order, so the dialog goes before the owner its window was
    // parented to.
    QWidget owner;
    CProgressDialog dialog;
    int closedCalls = 0;
    bool windowDuringClose = false;
};

TEST_F(ProgressDialogTest, TheWindowOfTheTemplate)
{
    EXPECT_FALSE(dialog.IsWindow());
    QDialog* window = dialog.Create(&owner);
    ASSERT_NE(window, nullptr);
    // While the first window exists, a second Create returns null instead of replacing it.
    EXPECT_EQ(dialog.Create(&owner), nullptr); // one window at a time
    EXPECT_FALSE(window->isVisible());         // hidden until shown
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processing ..."));
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_FALSE(window->isModal());
    ASSERT_NE(Item<QProgressBar>(dialog, CProgressDialog::kProgressId), nullptr);
    ASSERT_NE(Item<QLabel>(dialog, CProgressDialog::kStatusId), nullptr);
    auto* log = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isReadOnly());
    // Wrapping at the widget's width is what keeps the horizontal scroll bar at zero in the log
    // test.
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    auto* close = Item<QPushButton>(dialog, CProgressDialog::kCloseId);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));

    dialog.Show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(log->isVisible());
}

TEST_F(ProgressDialogTest, TheBarStepsByOneAndKeepsItsPlaceWithinANewRange)
{
    // Before Create, range and step calls are dropped, so the position still reads 0.
    dialog.SetRange(0, 5); // no window: nothing happens
    dialog.StepIt();
    EXPECT_EQ(dialog.GetPosition(), 0);

    dialog.Create(&owner);
    dialog.SetRange(0, 3);
    EXPECT_EQ(dialog.GetMinimum(), 0);
    EXPECT_EQ(dialog.GetMaximum(), 3);
    EXPECT_EQ(dialog.GetPosition(), 0);
    dialog.StepIt();
    dialog.StepIt();
    EXPECT_EQ(dialog.GetPosition(), 2);
    // A later batch in the same window: the bar starts where it stood, kept
    // within the new range.
    dialog.SetRange(0, 1);
    // The old position 2 lies past the new maximum 1, so it is clamped to 1. The following range
    // 0..4 leaves 1 as it is.
    EXPECT_EQ(dialog.GetPosition(), 1);
    dialog.SetRange(0, 4);
    EXPECT_EQ(dialog.GetPosition(), 1);
    // Past the end the bar starts over.
    dialog.StepIt();
    dialog.StepIt();
    dialog.StepIt();
    // The three steps from 1 reach the maximum 4. The next step wraps to the minimum 0 rather than
    // sticking at the end.
    EXPECT_EQ(dialog.GetPosition(), 4);
    dialog.StepIt();
    EXPECT_EQ(dialog.GetPosition(), 0);
    dialog.SetRange(0, 0); // a batch without rows
    EXPECT_EQ(dialog.GetPosition(), 0);
    EXPECT_EQ(dialog.GetMaximum(), 0);
    // An empty bar, not a busy indicator that runs on after the batch.
    auto* bar = Item<QProgressBar>(dialog, CProgressDialog::kProgressId);
    // A QProgressBar whose minimum equals its maximum shows a busy indicator. So for the 0..0
    // batch the widget keeps a wider range at its minimum, while GetMaximum still reports 0.
    EXPECT_LT(bar->minimum(), bar->maximum());
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_F(ProgressDialogTest, TheLogAppendsAtItsEndAndWrapsLongLines)
{
    // Text appended with no window is dropped; the expected log below does not contain it.
    dialog.AppendText("lost"); // no window
    dialog.Create(&owner);
    dialog.Show();
    // The status text and the appended path carry a percent sign through unchanged, so neither
    // call treats its text as a format.
    dialog.SetStatusText("/photos/a%s.jpg");
    EXPECT_EQ(dialog.GetStatusText(), QStringLiteral("/photos/a%s.jpg"));

    // AppendText adds no line break of its own. That is why " ... OK." and the error text join the
    // path's line, and only AppendNewLine ends a line.
    dialog.AppendText("Updating ...");
    dialog.AppendNewLine();
    dialog.AppendText("/photos/100%.jpg");
    dialog.AppendText(" ... OK.");
    // AppendFormat formats printf-style. %#x prints hex with a 0x prefix, giving
    // "Error(0x80040904): ".
    dialog.AppendFormat("Error(%#x): ", 0x80040904u);
    dialog.AppendNewLine();
    EXPECT_EQ(dialog.GetLogText(),
              QStringLiteral("Updating ...\n/photos/100%.jpg ... OK.Error(0x80040904): \n"));

    // The user's click inside the log does not move where text goes.
    auto* log = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId);
    // A plain insertion would go to the start now; the append must still land after the last
    // newline.
    QTextCursor cursor = log->textCursor();
    cursor.setPosition(0);
    log->setTextCursor(cursor);
    dialog.AppendText("end");
    EXPECT_TRUE(dialog.GetLogText().endsWith(QStringLiteral("\nend")));

    // One long line, of words and of one long word (a path): it wraps at the
    // log's width, and the log scrolls down, never sideways.
    std::string words;
    // 100 copies of the 19-character phrase make one 1900-character line of words. The 2000 x's
    // are a single word wider than the log, so it has to break inside the word.
    for (int i = 0; i < 100; ++i)
        words += " the reason goes on";
    dialog.AppendText(words);
    dialog.AppendText(std::string(2000, 'x'));
    // Pending layout work is processed so the scroll bar ranges reflect the wrapped text.
    QCoreApplication::processEvents();
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
}

TEST_F(ProgressDialogTest, WithoutTheLogTheWindowIsShorterAndCloseSitsBelowTheBar)
{
    // The second Create argument chooses whether the log shows. This first window only supplies
    // the reference heights.
    dialog.Create(&owner, true);
    dialog.Show();
    QCoreApplication::processEvents();
    const int fullHeight = dialog.GetWindow()->height();
    const int logHeight = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId)->height();
    // It must close first, since Create refuses while a window exists.
    dialog.OnCloseCmd();

    dialog.Create(&owner, false);
    dialog.Show();
    QCoreApplication::processEvents();
    QDialog* window = dialog.GetWindow();
    auto* log = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId);
    auto* bar = Item<QProgressBar>(dialog, CProgressDialog::kProgressId);
    auto* close = Item<QPushButton>(dialog, CProgressDialog::kCloseId);
    EXPECT_FALSE(log->isVisible());
    // Without the log, the window may be at most two layout spacings taller than the full height
    // minus the log's height.
    EXPECT_LE(window->height(), fullHeight - logHeight + 2 * window->layout()->spacing());
    // Close starts below the bar's last pixel row, and the gap to the bar stays under half the
    // log's height, so the log's space is not left empty.
    EXPECT_GT(close->y(), bar->y() + bar->height() - 1);
    EXPECT_LT(close->y() - (bar->y() + bar->height()), logHeight / 2);
}

TEST_F(ProgressDialogTest, EveryWayOfClosingTellsTheOwnerOnceThenTheWindowGoes)
{
    const struct {
        const char* how;
        std::function<void(QDialog*)> close;
    } ways[] = {
        {"Enter", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"Escape", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"Close button", [this](QDialog*) { Item<QPushButton>(dialog, CProgressDialog::kCloseId)->click(); }},
        {"close box", [](QDialog* w) { w->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        closedCalls = 0;
        windowDuringClose = false;
        // A QPointer nulls itself once the window object is deleted; that is how the loop sees the
        // window go.
        QPointer<QDialog> window = dialog.Create(&owner);
        ASSERT_TRUE(window);
        dialog.Show();
        ASSERT_TRUE(ActivateWindow(window));
        way.close(window);
        EXPECT_EQ(closedCalls, 1);
        // Set by the fixture's handler: the owner was told before the dialog dropped its window.
        EXPECT_TRUE(windowDuringClose);
        EXPECT_FALSE(dialog.IsWindow());
        // IsWindow is already false, but the object is only deleted when the posted
        // deferred-delete event is delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // Gone windows take no text; the next Create starts an empty log.
        dialog.AppendText("lost");
        // The dropped text does not reach the next window, whose log starts empty.
        dialog.Create(&owner);
        EXPECT_TRUE(dialog.GetLogText().isEmpty());
        // The probe window closes with no handler, so it adds nothing. Then a counting handler
        // without the append is installed for the next way.
        dialog.SetClosedHandler({});
        dialog.OnCloseCmd();
        dialog.SetClosedHandler([this] {
            ++closedCalls;
            windowDuringClose = dialog.IsWindow();
        });
    }
}

// What a screen reader hears of the log: the caret's moves.
class CaretLog {
public:
    // Installs a hook on accessibility events and keeps the hook it replaced. Only caret moves of
    // the given object are recorded, each with its new offset.
    explicit CaretLog(QObject* text)
    {
        m_old = SetAccessibleEventHook([this, text](QAccessibleEvent* event) {
            if (event->type() == QAccessible::TextCaretMoved && event->object() == text)
                positions.push_back(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        });
    }
    // Restores the replaced hook; copies are forbidden, since each copy would restore it again.
    ~CaretLog() { SetAccessibleEventHook(m_old); }
    CaretLog(const CaretLog&) = delete;
    CaretLog& operator=(const CaretLog&) = delete;

    std::vector<int> positions;

private:
    AccessibleEventHook m_old;
};

// The line a screen reader reads at an offset of the text.
QString LineAt(QWidget* text, int offset)
{
    // Asks the accessibility layer, as a screen reader would, for the line around the offset, with
    // the line break trimmed. A widget without a text interface yields a marker that no expected
    // line matches.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(text);
    if (!iface || !iface->textInterface())
        return QStringLiteral("(no text)");
    int start = 0;
    int end = 0;
    return iface->textInterface()->textAtOffset(offset, QAccessible::LineBoundary, &start, &end).trimmed();
}

TEST_F(ProgressDialogTest, TheKeysMoveTheCaretThroughTheLogLineByLineAndTheReaderHearsEachMove)
{
    QDialog* window = dialog.Create(&owner);
    dialog.Show();
    ASSERT_TRUE(ActivateWindow(window));
    // Three lines, each ended by a newline, plus the unterminated "Done." give a four-line log.
    for (const char* line : {"Updating ...", "/photos/a.jpg ... OK.", "/photos/b.jpg ... Fail. (locked)"}) {
        dialog.AppendText(line);
        dialog.AppendNewLine();
    }
    dialog.AppendText("Done.");
    const QString text = dialog.GetLogText();
    auto* log = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId);
    // Tab is pressed at most four times, from whichever widget has focus, until the log has it.
    for (int press = 0; press < 4 && QApplication::focusWidget() != log; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), log);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(log);
    ASSERT_TRUE(iface && iface->textInterface());
    EXPECT_TRUE(iface->state().readOnly);

    CaretLog heard(log);
    // Each move must shift the caret. For example, Up from the end of the third line lands on the
    // shorter second line, Home goes to its start, and Left from there crosses to the end of the
    // first line.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* line; // where the caret lands
    } moves[] = {
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, "Updating ..."},
        {"Down", Qt::Key_Down, Qt::NoModifier, "/photos/a.jpg ... OK."},
        {"Down", Qt::Key_Down, Qt::NoModifier, "/photos/b.jpg ... Fail. (locked)"},
        {"End", Qt::Key_End, Qt::NoModifier, "/photos/b.jpg ... Fail. (locked)"},
        {"Up", Qt::Key_Up, Qt::NoModifier, "/photos/a.jpg ... OK."},
        {"Home", Qt::Key_Home, Qt::NoModifier, "/photos/a.jpg ... OK."},
        {"Left", Qt::Key_Left, Qt::NoModifier, "Updating ..."},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, "Done."},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, "Updating ..."},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, "Done."},
        {"Left", Qt::Key_Left, Qt::NoModifier, "Done."},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        heard.positions.clear();
        const int before = log->textCursor().position();
        QTest::keyClick(QApplication::focusWidget(), move.key, move.modifiers);
        const int caret = log->textCursor().position();
        EXPECT_NE(caret, before);
        // Exactly one caret event per key, carrying the new offset. A missing or doubled event
        // fails here.
        ASSERT_EQ(heard.positions, std::vector<int>{caret});
        EXPECT_EQ(iface->textInterface()->cursorPosition(), caret);
        EXPECT_EQ(LineAt(log, caret), QString::fromUtf8(move.line));
        EXPECT_EQ(QApplication::focusWidget(), log);
    }

    // It stays read-only; what comes next still goes to its end.
    for (Qt::Key key : {Qt::Key_X, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Tab})
        QTest::keyClick(log, key);
    // Typing, deleting and Tab change neither the text nor the dialog's existence.
    EXPECT_EQ(dialog.GetLogText(), text);
    EXPECT_TRUE(dialog.IsWindow());
    // With the caret at the start, the append still goes to the end.
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    dialog.AppendText(" More.");
    EXPECT_EQ(dialog.GetLogText(), text + QStringLiteral(" More."));
}

// Clicked into, the log looks as it did with a mouse-only selection: the
// caret shows once the keyboard is used in the window.
TEST_F(ProgressDialogTest, TheCaretShowsOnlyOnceTheKeyboardIsUsed)
{
    QDialog* window = dialog.Create(&owner);
    dialog.Show();
    ASSERT_TRUE(ActivateWindow(window));
    dialog.AppendText("Updating ...");
    dialog.AppendNewLine();
    dialog.AppendText("/photos/a.jpg ... OK.");
    auto* log = Item<QPlainTextEdit>(dialog, CProgressDialog::kLogId);
    const Qt::TextInteractionFlags flags = log->textInteractionFlags();
    ASSERT_TRUE(flags & Qt::TextSelectableByKeyboard);
    ASSERT_FALSE(flags & Qt::TextEditable);
    // Sets the interaction flags and renders the log, so renderings under different flags can be
    // compared pixel for pixel.
    const auto grabWith = [log](Qt::TextInteractionFlags f) {
        log->setTextInteractionFlags(f);
        return log->grab().toImage();
    };

    // The click inside the first line gives the log focus and places the caret by mouse only.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(8, 4));
    ASSERT_EQ(QApplication::focusWidget(), log);
    // The mouse-only log as it was, the same caret position and focus.
    const QImage mouseOnly = grabWith(Qt::TextSelectableByMouse);
    // Equal images mean the caret is not drawn after a mouse click, just as under mouse-only
    // selection.
    EXPECT_EQ(grabWith(flags), mouseOnly);

    QTest::keyClick(log, Qt::Key_Down);
    const QImage keyboard = log->grab().toImage();
    EXPECT_NE(keyboard, grabWith(Qt::TextSelectableByMouse));
    // grabWith left mouse-only flags behind, so the original flags are put back.
    log->setTextInteractionFlags(flags);
}

} // namespace
