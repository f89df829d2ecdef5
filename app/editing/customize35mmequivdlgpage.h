// The options page "Customize 35mm equivalent": the table of 35 mm factors by
// camera maker and model, edited on a copy that the options dialog's OK writes
// back into the frame's table; and its row editor.
#pragma once

#include <string>

#include <QAbstractTableModel>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/optionsdlgpage.h"
#include "app/efltable.h"

class QTableView;

// The list view's rows: the working table, read on demand.
class CEflTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CEflTableModel(const CEflTable* table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table's row count changed (LVM_SETITEMCOUNT).
    void SetItemCount();
    // One row's texts changed.
    void RedrawRow(int row);

    // The factor column's text: "Not Defined" below 0.00001, else four decimals.
    static QString FormatFactor(double factor);

private:
    const CEflTable* m_table;
};

// The row editor: maker and model shown, the factor edited.
class CCustomize35mmEquivDlg : public CAppDialog, public CWinDataExchange {
    Q_OBJECT
public:
    explicit CCustomize35mmEquivDlg(QWidget* parent = nullptr);

    std::string m_maker;
    std::string m_model;
    double m_factor = 1.0;

    QWidget* GetExchangeWindow() const override { return const_cast<CCustomize35mmEquivDlg*>(this); }
    // "Type float error", then the factor box gets the focus.
    void OnDataExchangeError(int controlId, bool save) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool DoDataExchange(bool save);
};

class CCustomize35mmEquivDlgPage : public COptionsDlgPage {
    Q_OBJECT
public:
    // table: the frame's table (not owned). The working table starts empty.
    explicit CCustomize35mmEquivDlgPage(CEflTable* table);
    ~CCustomize35mmEquivDlgPage() override;

    // The frame's table becomes a copy of the working table, with the rows
    // the frame appended since the page started (cameras met by a folder read
    // meanwhile) that the copy lacks, and with the frame's current camera.
    bool Commit() override;
    void OnCommand(int id) override;

    const CEflTable& GetWorkingTable() const { return m_working; }
    // A table was imported: its rows replace the file's, not just change them.
    bool HasImported() const { return m_imported; }
    // The first selected row; -1 when none is.
    int GetSelectedRow() const;

protected:
    void BuildControls(QGridLayout* grid) override;
    void OnInitDialog() override;

private:
    void OnImport();
    void OnExport();
    void OnEdit();
    void OnDelete();
    void SelectRow(int row);

    CEflTable* m_table; // not owned
    CEflTable m_working;
    std::size_t m_frameRowsAtStart = 0; // the frame's row count when the page started
    bool m_imported = false;
    QTableView* m_list = nullptr;
    CEflTableModel* m_model = nullptr;
};
