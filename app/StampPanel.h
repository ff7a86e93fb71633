#pragma once
// The right-hand panel's choice of what to change and to which value: the three mode pages, their
// fields and the checks of those, the stamp boxes and "Unterordner einbeziehen". It reads the list
// only through the seams the window hands in.
//   StampPanel.cpp         date and time fields, shift fields, the modes, the request
//   StampPanel_Source.cpp  the take page ("Übernehmen"): the sources, the reference file, the
//                          folder and the preview

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <functional>

namespace Ui {
class TfrmKronelMain;
}
namespace Kronel {
struct ChangeRequest;
enum class TakeSource;
} // namespace Kronel
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;
class TUserDialogs;

class StampPanel : public QObject
{
    Q_OBJECT
  public:
    // What the panel reads of the window and its list.
    struct Seams
    {
        std::function<QByteArray()> folder; // the current folder, the one the list shows
        std::function<bool()> filling;      // the list is being filled: its rows are not the folder's yet
        std::function<bool()> changing;     // a change run goes on
        // The list's current selected row: its name and path; false when there is none.
        std::function<bool(QString& name, QByteArray& path)> currentRow;
    };

    // Builds the take page and the subfolder box into the form; a child of `window`.
    StampPanel(Ui::TfrmKronelMain& form, TUserDialogs& dialogs, QWidget* window, Seams seams);

    // Checks the fields of the page shown and fills in the mode, its values and the stamps chosen.
    // False after telling the user what is wrong, or when a shift has no amount.
    bool buildRequest(Kronel::ChangeRequest& request);
    bool includeSubfolders() const; // "Unterordner einbeziehen" is ticked
    QAction* takeAction() const { return m_actUebernehmen; }

    // --- StampPanel.cpp: date and time entry, the modes ---
    void actDatumUndZeitExecute();
    void actTimeshiftExecute();
    void bbUmschaltenClick();
    bool mskDatumExit();
    bool mskZeitExit();
    // The click on a command took the focus from a field whose check has not run yet: it runs now.
    bool checkUncheckedExit();
    void updateCreationAvailability(); // after every fill
    QList<QSpinBox*> shiftFields() const;
    bool shiftWithoutAmount() const; // the shift page with every amount 0: nothing to change
    void showNow();                  // the date page, its fields holding the present moment
    void windowActivated();          // the date page's field takes the focus back

    // --- StampPanel_Source.cpp: the take mode ---
    void actUebernehmenExecute();
    void btnReferenzdateiClick();
    void btnOrdnerClick();
    // The "sonst:" boxes offer what the chain doesn't hold yet; the fields of the chosen sources show.
    void updateChainChoices();
    void updateSourcePreview(); // the values the current row would take, or why there are none
    Kronel::TakeSource chosenSource() const;
    QList<Kronel::TakeSource> chosenChain() const; // "Quelle", then each "sonst:" that is set
    Kronel::ChangeRequest takeRequest() const;
    QTimeZone chosenZone() const; // "Zeitzone der Quelle"; not valid for local time
    bool zoneUnknown() const;     // a zone typed in that names none
    bool checkTakeRequest();      // false after telling the user what is missing

  signals:
    void modeShown(int page); // one of the three commands showed its page

  private:
    void setupDateTimeEntry();
    void setupSource();
    void chooseStamps(Kronel::ChangeRequest& request) const;
    bool checkField(QLineEdit* field, const QString& caption, QString (*check)(const QString&));
    void tellRefused(const QString& caption, const QString& text); // "Achtung", with the error icon

    Ui::TfrmKronelMain& m_ui;
    TUserDialogs& m_dialogs;
    QWidget* m_window;
    Seams m_seams;

    QPointer<QWidget> m_refusedField;    // holds the focus after its text was refused
    QPointer<QLineEdit> m_uncheckedExit; // left, its check not run yet
    bool m_fieldCheckRunning = false;    // a field check shows its message or gives the focus back
    bool m_creationSettable = true;      // the listed folder's file system can set creation times
    bool m_creationWanted = true;        // the user's tick of cbErstellt while it is unavailable

    QAction* m_actUebernehmen = nullptr;
    QComboBox* m_cbQuelle = nullptr;
    QLabel* m_lblReferenzdatei = nullptr;
    QLineEdit* m_editReferenzdatei = nullptr;
    QToolButton* m_btnReferenzdatei = nullptr;
    QLabel* m_lblSonst[2] = {};
    QComboBox* m_cbSonst[2] = {};
    QLabel* m_lblOrdner = nullptr;
    QLineEdit* m_editOrdner = nullptr;
    QToolButton* m_btnOrdner = nullptr;
    QLabel* m_lblOhneUhrzeit = nullptr;
    QComboBox* m_cbOhneUhrzeit = nullptr; // a date without time: keep the time, or count seconds
    QCheckBox* m_cbHochladedatum = nullptr; // companion files: their upload time where no other date is
    QLabel* m_lblZeitzone = nullptr;
    QComboBox* m_cbZeitzone = nullptr; // the zone of a date without one; its first item: local time
    QLabel* m_lblQuelleVorschau = nullptr;
    QCheckBox* m_cbAufnahme = nullptr; // the recording date inside the file; off at every start
    QCheckBox* m_cbUnterordner = nullptr;
};
