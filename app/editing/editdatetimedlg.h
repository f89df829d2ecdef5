// The date/time dialog behind the date buttons of the general edit page: set a
// new date and time, or a shift of days and hh:mm:ss to add to or subtract
// from each file's own date.
#pragma once

#include <cstdint>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"
#include "imilib/imidatetime.h"
#include "imilib/imiref.h"
#include "imilib/imivar.h"

class CEditDateTimeDlg : public CAppDialog, public CWinDataExchange {
    Q_OBJECT
public:
    enum Mode { ModeSet = 0, ModeAdd = 1, ModeSubtract = 2 };

    explicit CEditDateTimeDlg(QWidget* parent = nullptr);

    // Takes the operation and the date or shift of an EXIF date-time value;
    // any other value changes nothing. Answers 0.
    int SetValue(const IMILib::CImiRef<IMILib::CImiVar>& value);
    // OK produced a date or a shift.
    bool HasResult() const { return m_hasResult; }
    // A new EXIF date-time value: the date ('='), or the shift with '+' or '-'.
    void GetValue(IMILib::CImiRef<IMILib::CImiVar>& out) const;

    int GetMode() const { return m_mode; }
    const IMILib::CImiDateTime& GetDate() const { return m_date; }
    const IMILib::CImiDateTimeSpan& GetShift() const { return m_shift; }

    QWidget* GetExchangeWindow() const override { return const_cast<CEditDateTimeDlg*>(this); }
    void OnDataExchangeError(int controlId, bool save) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool DoDataExchange(bool save, int controlId = CDataExchange::kAllControls);
    void EnableByMode();
    void OnRadioClicked();

    IMILib::CImiDateTime m_date; // 30 December 1899 00:00:00
    IMILib::CImiDateTimeSpan m_shift;
    bool m_hasResult = false;
    int m_mode = ModeSet;
    std::uint32_t m_addDays = 0;
    std::uint32_t m_subtractDays = 0;
    CDataExchange m_exchange;
    int m_lastFailed = 0;
};
