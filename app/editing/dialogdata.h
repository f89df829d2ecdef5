// Dialog data exchange: an ordered list of entries, each moving one control's
// value into a member (store) or back (load). A run goes through the entries in
// their order and stops at the first one that fails; the failing entry reports
// itself through the dialog's error hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QWidget;

// A short warning sound. Tests count the beeps through a hook; returns the
// previous hook.
void AppMessageBeep();
using BeepHook = std::function<void()>;
BeepHook SetBeepHook(BeepHook hook);

// The object name of a dialog control: "idc_<id>".
QString DlgItemName(int id);
// The control with that id among the widget's descendants; null when none.
QWidget* FindDlgItem(const QWidget* dialog, int id);

// Numbers in dialog boxes. They never follow the user's locale.
// An unsigned decimal with blanks or tabs around it; false when there is no
// number or it does not fit in 32 bits.
bool ParseDlgUInt(std::string_view text, std::uint32_t& value);
// A finite decimal number with blanks or tabs around it; a text that reads as
// zero without beginning with '0' is not a number (".", "-0", "").
bool ParseDlgFloat(std::string_view text, double& value);
// "%.*g" in the C locale.
std::string FormatDlgFloat(double value, int precision);

// What a range check found, for the validation hook.
struct DdxValidateData {
    enum Kind { Null, Int, Float } kind = Null;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
};

// The entries of one dialog, run in the order they were added.
class CDataExchange {
public:
    static constexpr int kAllControls = -1;
    // Moves one control's value (save: control to member); false on failure,
    // after the entry has reported it.
    using Entry = std::function<bool(bool save)>;

    void Add(int controlId, Entry entry);
    // Runs the entries of the control (every entry for kAllControls) in order;
    // false at the first failing one, true when all matching entries succeed.
    bool Run(bool save, int controlId = kAllControls) const;
    bool IsEmpty() const { return m_entries.empty(); }

private:
    struct Item {
        int controlId;
        Entry entry;
    };
    std::vector<Item> m_entries;
};

// The exchange kinds a dialog uses, with the standard error hooks: a failed
// conversion beeps and focuses the control; so does a failed range check,
// which a dialog may override to show a message first.
class CWinDataExchange {
public:
    static constexpr int kFloatPrecision = 15;

    virtual ~CWinDataExchange() = default;

    // The dialog whose controls the entries read and write.
    virtual QWidget* GetExchangeWindow() const = 0;
    virtual void OnDataExchangeError(int controlId, bool save);
    virtual void OnDataValidateError(int controlId, bool save, const DdxValidateData& data);

    QWidget* GetExchangeItem(int id) const { return FindDlgItem(GetExchangeWindow(), id); }

    bool DDX_Text(int id, QString& value, bool save);
    // An unsigned number; with validate, a stored number must lie in [minimum, maximum].
    bool DDX_UInt(int id, std::uint32_t& value, bool save, bool validate = false, std::uint32_t minimum = 0,
                  std::uint32_t maximum = 0);
    // A decimal number shown with precision significant digits.
    bool DDX_Float(int id, double& value, bool save, bool validate = false, double minimum = 0,
                   double maximum = 0, int precision = kFloatPrecision);
    // A check box's state. Load: a value above 2 is first made 0 (in the member
    // itself), then the box is ticked for any other value but 0 (a two-state box
    // has no greyed look). Store: 1 when the box is ticked, 0 when not.
    bool DDX_Check(int id, std::uint32_t& value, bool save);
    bool DDX_Check(int id, bool& value, bool save);
    // The index of the checked button of a radio group (-1 for none).
    bool DDX_Radio(std::initializer_list<int> ids, int& value, bool save);
};

// The message of a failed range check: "Value:%i should be greater than %i and
// less than %i\n", its decimal form with "%f", or "Data is NULL.".
QString FormatValidateMessage(const DdxValidateData& data);
