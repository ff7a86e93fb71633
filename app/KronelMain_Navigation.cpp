// Selection, filter and navigation. (placeholder until the navigation work lands)
#include "KronelMain.h"

// Gives the window's selection, filter and navigation handlers empty bodies: a call returns at
// once and changes no state, and the two parameters stay unnamed because nothing reads them.
void TfrmKronelMain::setupNavigation() {}
void TfrmKronelMain::editFilterMaskeButtonClick() {}
void TfrmKronelMain::editFilterMaskeChange(const QString&) {}
void TfrmKronelMain::sbFilterLoeschenClick() {}
void TfrmKronelMain::actOrdnerEinAusExecute() {}
void TfrmKronelMain::UpdateFolderToggle(bool) {}
void TfrmKronelMain::actAlleAuswaehlenExecute() {}
void TfrmKronelMain::XFilesSelectItem() {}
void TfrmKronelMain::XFilesDblClick() {}
void TfrmKronelMain::XFilesEnter() {}
void TfrmKronelMain::actEigenschaftenExecute() {}
void TfrmKronelMain::sbPfadClick() {}
