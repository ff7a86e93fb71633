// Date and time entry, the two modes and the change command. (placeholder until that work lands)
#include "KronelMain.h"

void TfrmKronelMain::setupDateTimeEntry() {}
void TfrmKronelMain::actDatumUndZeitExecute() {}
void TfrmKronelMain::actTimeshiftExecute() {}
void TfrmKronelMain::bbUmschaltenClick() {}
bool TfrmKronelMain::mskDatumExit() { return true; }
bool TfrmKronelMain::mskZeitExit() { return true; }
void TfrmKronelMain::actAendernExecute() {}
void TfrmKronelMain::updateCreationAvailability() {}
