// The date-time picker and the up-down control of the dialogs.
//
// The picker keeps its time as a plain calendar date and time of day: it runs
// its edit in UTC so that no daylight-saving gap or repeat of the local zone
// ever moves or refuses a time.
#pragma once

#include <QWidget>

#include "imilib/imidatetime.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QToolButton;

class CDateTimePicker : public QWidget {
    Q_OBJECT
public:
    enum Kind { Date, Time };

    // showNone adds the check box that lets the picker hold no time.
    CDateTimePicker(Kind kind, bool showNone, QWidget* parent = nullptr);

    // False when the picker holds no time (its check box cleared).
    bool GetSystemTime(IMILib::CImiDateTime& value) const;
    // Shows the time with the check box set; false for a date that is not valid.
    bool SetSystemTime(const IMILib::CImiDateTime& value);
    // Holds no time: the check box is cleared. False without a check box.
    bool SetNone();
    void SetFormat(const QString& format);

    QDateTimeEdit* GetEdit() const { return m_edit; }
    QCheckBox* GetCheck() const { return m_check; }

signals:
    // The user changed the time or the check box.
    void DateTimeChanged();

private:
    void UpdateEnabled();

    QCheckBox* m_check = nullptr;
    QDateTimeEdit* m_edit = nullptr;
    bool m_setting = false;
};

// Two arrow buttons that step the number of a buddy edit box within a range.
class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }
    QLineEdit* GetBuddy() const { return m_buddy; }
    void SetRange(int minimum, int maximum);
    // Sets the position and writes it into the buddy.
    void SetPos(int position);
    // The buddy's number held within the range; the last position when it holds none.
    int GetPos() const;

private:
    void Step(int delta);

    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};
