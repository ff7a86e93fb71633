// Program information and help. (placeholder until that work lands)
#include "KronelMain.h"

void TfrmKronelMain::setupHelp() {}
void TfrmKronelMain::initHelpBase() {}
void TfrmKronelMain::actProgInfoExecute() {}
void TfrmKronelMain::actHilfeExecute() {}
