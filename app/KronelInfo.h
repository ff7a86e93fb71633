#pragma once
// Program information dialog: the banner with the version and copyright line, and on request a
// page with the legal notice.

#include <QDialog>
#include <QImage>

namespace Ui {
class TfrmInfo;
}
#include "settings/VersionInfo.h"

#include <optional>


class TfrmInfo : public QDialog
{
    Q_OBJECT
  public:
    // texts: the main window's program texts; without them they are read from the version data.
    explicit TfrmInfo(std::optional<TProgramTexts> texts, QWidget* parent = nullptr);
    ~TfrmInfo() override;

    void FormShow();
    void btnLizenzinfoClick();
    void btnOkClick();

    // Publisher contact shown in the label and the legal notice.
    static const QString Website;
    static const QString Email;
    // Where Kronel's licence and those of the libraries it uses are.
    static QString LicenseFolder();

  protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void placeFooterControls();
    QString legalNotice(const QString& productName, const QString& version, const QString& companyName) const;

    Ui::TfrmInfo* ui;
    std::optional<TProgramTexts> m_texts;
    QImage m_banner; // the stored picture, never resampled itself
    QImage m_shown;  // what imgHintergrund shows, in device pixels
};
