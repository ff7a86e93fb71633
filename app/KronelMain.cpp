// placeholder until the window lands
#include "KronelMain.h"
#include <QEvent>
TfrmKronelMain::TfrmKronelMain(const QStringList& a, QWidget* p) : QWidget(p), ui(nullptr), m_arguments(a) {}
TfrmKronelMain::~TfrmKronelMain() = default;
bool TfrmKronelMain::event(QEvent* e) { return QWidget::event(e); }
void TfrmKronelMain::showEvent(QShowEvent* e) { QWidget::showEvent(e); }
void TfrmKronelMain::closeEvent(QCloseEvent* e) { QWidget::closeEvent(e); }
