// The coordinate dialog behind the latitude and longitude buttons of the GPS
// edit page. One coordinate shows in three notations at once (degrees, minutes
// and seconds; degrees and decimal minutes; decimal degrees); the user types
// in the chosen one and the others follow, or chooses "None" to remove it.
#pragma once

#include <cstdint>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"
#include "imilib/imiref.h"
#include "imilib/imivar.h"

class CEditGpsCoordDlg : public CAppDialog, public CWinDataExchange {
    Q_OBJECT
public:
    enum Mode { ModeNone = 0, ModeDegMinSec = 1, ModeDegMin = 2, ModeDegrees = 3 };

    explicit CEditGpsCoordDlg(QWidget* parent = nullptr);

    // Takes a GPS coordinate value: with seconds it opens in degrees, minutes
    // and seconds, else in degrees and decimal minutes. Answers the result of
    // the conversion into the other notations (false for another value).
    bool SetValue(const IMILib::CImiRef<IMILib::CImiVar>& value);
    // A new coordinate from the chosen notation; empty for "None" or a
    // notation the value refuses.
    void GetValue(IMILib::CImiRef<IMILib::CImiVar>& out) const;

    // The conversions from one notation into the other two; false, changing
    // nothing, when a number is out of its range.
    bool ConvertFromDegMinSec();
    bool ConvertFromDegMin();
    bool ConvertFromDegrees();

    int GetMode() const { return m_mode; }
    bool IsReady() const { return m_ready; }
    std::uint32_t GetDmDegrees() const { return m_dmDegrees; }
    double GetDegrees() const { return m_degrees; }

    QWidget* GetExchangeWindow() const override { return const_cast<CEditGpsCoordDlg*>(this); }
    // A range failure shows its message, then beeps and focuses the control.
    void OnDataValidateError(int controlId, bool save, const DdxValidateData& data) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool DoDataExchange(bool save, int controlId = CDataExchange::kAllControls);
    void EnableByMode();
    void OnRadioClicked();
    void OnEditChange(int controlId);

    bool m_ready = false; // live conversion only while set
    int m_mode = ModeNone;
    std::uint32_t m_dmsDegrees = 0;
    std::uint32_t m_dmsMinutes = 0;
    double m_dmsSeconds = 0;
    std::uint32_t m_dmDegrees = 0;
    double m_dmMinutes = 0;
    double m_degrees = 0;
    CDataExchange m_exchange;
};
