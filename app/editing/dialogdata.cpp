/*
 * Converts between dialog controls and program values, and checks the stored numbers against a
 * range. Each DDX_ method of CWinDataExchange finds its control through FindDlgItem by the
 * "idc_<id>" object name and reads or writes the control's text or check state. On a failure it
 * calls the virtual error hooks, which by default beep through AppMessageBeep and focus the
 * control. Numbers are parsed by ParseDlgUInt or ParseDlgFloat and shown through QString::number
 * or FormatDlgFloat. CDataExchange keeps the entries that make these calls and runs them in the
 * order they were added.
 */
#include "app/editing/dialogdata.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/messagebox.h"
#include "imilib/imitextscanner.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

// A function-local static, so the hook exists before its first use; an empty hook means the system
// beep.
BeepHook& CurrentBeepHook()
{
    static BeepHook hook;
    return hook;
}

std::string_view TrimBlanksAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Replaces the "%i" and "%f" of a message in order by the numbers given.
QString FormatNumbers(const char* format, std::initializer_list<double> numbers, bool integers)
{
    std::string out;
    auto next = numbers.begin();
    for (const char* p = format; *p; ++p) {
        // A '%' not followed by 'i' or 'f', or one left after the numbers run out, is copied as it
        // stands.
        if (p[0] == '%' && (p[1] == 'i' || p[1] == 'f') && next != numbers.end()) {
            const double v = *next++;
            // For integers the double is first cast to int64, which truncates: 3.7 is formatted as
            // 3.
            out += integers ? IMILib::ImiFormatSigned(static_cast<std::int64_t>(v))
                            : IMILib::ImiFormatFixed(v, 6);
            // Skips the conversion letter so it is not copied into the output.
            ++p;
        } else {
            out += *p;
        }
    }
    return QString::fromStdString(out);
}

} // namespace

void AppMessageBeep()
{
    if (const BeepHook& hook = CurrentBeepHook()) {
        hook();
        return;
    }
    QApplication::beep();
}

BeepHook SetBeepHook(BeepHook hook)
{
    // Handing back the old hook lets a test restore it; passing an empty hook brings back
    // QApplication::beep.
    return std::exchange(CurrentBeepHook(), std::move(hook));
}

QString DlgItemName(int id)
{
    return QStringLiteral("idc_%1").arg(id);
}

QWidget* FindDlgItem(const QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    const QString name = DlgItemName(id);
    // The dialog itself is checked first, so an id set on the window is found too; otherwise
    // findChild searches all descendants recursively and returns the first widget with the name.
    if (dialog->objectName() == name)
        return const_cast<QWidget*>(dialog);
    return dialog->findChild<QWidget*>(name);
}

bool ParseDlgUInt(std::string_view text, std::uint32_t& value)
{
    text = TrimBlanksAndTabs(text);
    if (text.empty())
        return false;
    std::uint32_t v = 0;
    // from_chars accepts no sign and reports result_out_of_range above 4294967295; the end must
    // reach the text's end, so " 42\t" gives 42, while "42x" or "4294967296" fails and leaves
    // value unchanged.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = v;
    return true;
}

bool ParseDlgFloat(std::string_view text, double& value)
{
    text = TrimBlanksAndTabs(text);
    // Taken before parsing so the zero check below can tell "0.0" (accepted) from "-0" or "."
    // (refused).
    const char first = text.empty() ? '\0' : text.front();
    double v = 0;
    std::size_t used = 0;
    if (!IMILib::ImiReadDouble(text, v, &used))
        return false;
    if (v == 0 && first != '0')
        return false;
    // Text left after the number, an infinity or a NaN is refused; value changes only on success.
    if (used != text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string FormatDlgFloat(double value, int precision)
{
    char buffer[64];
    // A precision of 0 or below is raised to 1; with precision 3, 1234.5 gives "1.23e+03" and 0.5
    // gives "0.5". On an error the result is an empty string.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                         precision > 0 ? precision : 1);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

QString FormatValidateMessage(const DdxValidateData& data)
{
    // Int and Float fill the message with value, minimum and maximum, in that order; Null or any
    // other kind gives the plain message.
    switch (data.kind) {
    case DdxValidateData::Int:
        return FormatNumbers(LoadResString(IDS_DDX_RANGE_INT), {data.value, data.minimum, data.maximum},
                             true);
    case DdxValidateData::Float:
        return FormatNumbers(LoadResString(IDS_DDX_RANGE_FLOAT), {data.value, data.minimum, data.maximum},
                             false);
    default:
        return LoadResQString(IDS_DDX_NULL);
    }
}

// ---- CDataExchange ----------------------------------------------------------------------------

void CDataExchange::Add(int controlId, Entry entry)
{
    m_entries.push_back({controlId, std::move(entry)});
}

bool CDataExchange::Run(bool save, int controlId) const
{
    for (const Item& item : m_entries) {
        if (controlId != kAllControls && item.controlId != controlId)
            continue;
        // A failing entry stops the run, so the entries after it do not move their values.
        if (!item.entry(save))
            return false;
    }
    return true;
}

// ---- CWinDataExchange -------------------------------------------------------------------------

void CWinDataExchange::OnDataExchangeError(int controlId, bool)
{
    AppMessageBeep();
    // When the control is not found, there is only the beep.
    if (QWidget* control = GetExchangeItem(controlId))
        control->setFocus(Qt::OtherFocusReason);
}

void CWinDataExchange::OnDataValidateError(int controlId, bool save, const DdxValidateData&)
{
    // By default a range failure is handled like a conversion failure; a dialog that overrides
    // this can show FormatValidateMessage first.
    OnDataExchangeError(controlId, save);
}

namespace {

bool GetControlText(QWidget* control, QString& text)
{
    // qobject_cast of a null control gives null, so a missing or unsupported control ends in false
    // and the caller reports an exchange error; a check box or radio button is read as a button,
    // by its label.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        text = box->toPlainText();
    else
        return false;
    return true;
}

bool SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        box->setPlainText(text);
    else
        return false;
    return true;
}

// The number kinds' exchange: parsed on store, formatted on load, and a stored
// number checked against its range when asked.
template <typename T, typename Parse, typename Format>
bool ExchangeNumber(CWinDataExchange& dx, int id, T& value, bool save, bool validate, T minimum, T maximum,
                    DdxValidateData::Kind kind, Parse parse, Format format)
{
    QWidget* control = dx.GetExchangeItem(id);
    QString text;
    // The exchange works on a copy, so the member keeps its old value when parsing or the range
    // check fails.
    T v = value;
    const bool ok = save ? GetControlText(control, text) && parse(text.toStdString(), v)
                         : SetControlText(control, format(value));
    if (!ok) {
        dx.OnDataExchangeError(id, save);
        return false;
    }
    // The range is checked only on store and is inclusive: with [1, 10], 10 passes and 11 is
    // reported.
    if (save && validate && (v < minimum || v > maximum)) {
        DdxValidateData data;
        data.kind = kind;
        // The numbers as they are: a large one does not turn negative in the message.
        data.value = v;
        data.minimum = minimum;
        data.maximum = maximum;
        dx.OnDataValidateError(id, save, data);
        return false;
    }
    if (save)
        value = v;
    return true;
}

} // namespace

bool CWinDataExchange::DDX_Text(int id, QString& value, bool save)
{
    QWidget* control = GetExchangeItem(id);
    // On store, value is written only when the control's text could be read.
    const bool ok = save ? GetControlText(control, value) : SetControlText(control, value);
    if (!ok)
        OnDataExchangeError(id, save);
    return ok;
}

bool CWinDataExchange::DDX_UInt(int id, std::uint32_t& value, bool save, bool validate, std::uint32_t minimum,
                                std::uint32_t maximum)
{
    return ExchangeNumber(*this, id, value, save, validate, minimum, maximum, DdxValidateData::Int,
                          ParseDlgUInt, [](std::uint32_t number) { return QString::number(number); });
}

bool CWinDataExchange::DDX_Float(int id, double& value, bool save, bool validate, double minimum,
                                 double maximum, int precision)
{
    return ExchangeNumber(
        *this, id, value, save, validate, minimum, maximum, DdxValidateData::Float, ParseDlgFloat,
        [precision](double number) { return QString::fromStdString(FormatDlgFloat(number, precision)); });
}

bool CWinDataExchange::DDX_Check(int id, std::uint32_t& value, bool save)
{
    auto* box = qobject_cast<QCheckBox*>(GetExchangeItem(id));
    if (!box) {
        OnDataExchangeError(id, save);
        return false;
    }
    if (save) {
        value = box->isChecked() ? 1 : 0;
        return true;
    }
    if (value > 2)
        value = 0;
    box->setChecked(value != 0);
    return true;
}

bool CWinDataExchange::DDX_Check(int id, bool& value, bool save)
{
    // The bool goes through the 0/1 word, so the word overload does the lookup and the error
    // report.
    std::uint32_t word = value ? 1 : 0;
    if (!DDX_Check(id, word, save))
        return false;
    if (save)
        value = word != 0;
    return true;
}

bool CWinDataExchange::DDX_Radio(std::initializer_list<int> ids, int& value, bool save)
{
    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(qobject_cast<QAbstractButton*>(GetExchangeItem(id)));
    if (save) {
        value = -1;
        // When several buttons are checked, the last one's index wins; an id that names no button
        // gives null here and is skipped but keeps its index.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] && buttons[i]->isChecked())
                value = static_cast<int>(i);
        }
        return true;
    }
    // On load, a value outside 0 to count-1, such as -1, leaves every button unchecked.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons[i];
        if (!button)
            continue;
        // An exclusive group would keep its checked button: lift that while unchecking.
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (group)
            group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(static_cast<int>(i) == value);
        // Each button's own exclusivity, and its group's, are put back as they were.
        button->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
    return true;
}
