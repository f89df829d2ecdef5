// The About dialog: the program's picture with its version and ownership line
// painted on it.
#pragma once

#include <QImage>
#include <QString>

#include "app/editing/dialogtemplate.h"

class QAccessibleInterface;

class CAboutDlg : public CAppDialog {
    Q_OBJECT
public:
    // Where the picture lies among the program's resources (type "IMAGE", 232).
    static const char* const kPictureResource;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The picture's resource; set before the dialog starts.
    void SetPictureResource(const QString& path) { m_pictureResource = path; }

    const QImage& GetPicture() const { return m_picture; }
    const QString& GetVersionText() const { return m_versionText; }
    const QString& GetOwnershipText() const { return m_ownershipText; }

    // "%s %u.%01u.%01u" with "Version" and 4, 1, 0.
    static QString FormatVersionText();
    // The colour of a text drawn at place (client coordinates).
    QColor GetTextColor(const QRect& place, const QString& text) const;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    // The picture over the whole client area, an etched edge, and the two
    // texts in the places of their hidden statics.
    void paintEvent(QPaintEvent* event) override;

private:
    QRect DialogUnitsToPixels(int x, int y, int width, int height) const;

    QImage m_picture;
    QString m_versionText;
    QString m_ownershipText;
    QString m_pictureResource;
};

// What screen readers get of the dialog: its controls and, after them, the two
// painted texts as static texts in their places.
QAccessibleInterface* MakeAboutDlgAccessible(CAboutDlg* dialog);
