#include "main/main_loop.h"

#include "app/host_files.h"
#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"
#include "app/terminal_claim.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/window_stack.h"
#include "data/data_files.h"
#include "data/form_tables.h"
#include "enquiry/receipts_screen.h"
#include "forms/form_check.h"
#include "forms/form_driver.h"
#include "popups/hot_keys.h"

bool PrepareSession(Text& refusal) {
    // The lower layers reach the higher ones only through what is
    // registered with them here.
    RegisterPopupHotKeys();
    RegisterBrowseForms();
    SetCursor(0);
    // Named first, so that a refusal below can already be translated.
    ProgramName = "LUDRAKEN";
    LoadSessionConfig();
    if (!RootDir.empty()) ChangeHostDirectory(RootDir);
    if (!ClaimTerminalDirectory(refusal)) return false;
    // Only now that the directory is ours: another copy's stack is never
    // touched.
    ClearWindowStack();
    SetSizeNoticeTexts(TranslateText("Finestra massa petita: "),
                       TranslateText("Cal una finestra de 80 x 25 com a m\xA1nim."));
    return true;
}

void StartUp() {
    LoadFormFile();
    RefuseTrappingFormFile();

    // Form 1 is on the terminal before the data files open, which is most of
    // a start's time: the operator sees the program at once, and can already
    // type (keys wait in the terminal until the form runs). Drawing needs no
    // data file; the form is only run, and its first field checked against
    // the estates, once every file is open. A box of the opening (a file
    // held elsewhere, or refused) shows over it. A form 1 in a window of its
    // own is left to the form driver, which opens that window.
    if (FormWindow(kWindowTop, 1) == 0) {
        SetColourScheme("n");
        ClearScreen();
        DrawForm(1);
        ShowScreenNow();
    }

    // The data-file status is not examined: a file that cannot be opened
    // ends the program inside OpenDataFile.
    std::int16_t status = 0;
    OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
    OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
    OpenDataFile(kUnitsFile, RootDir + "DADES\\DepartaV", UnitRecord, status);
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
}

void RunMainLoop() {
    SetColourScheme("n");
    ClearScreen();
    for (;;) {
        std::int16_t form = 1;
        RunForm(form, LastKey);
        if (LastKey == 27) break;
        SelectCurrency("p");
        ShowEstateReceipts();
        SelectCurrency("");
    }
}

void ShutDown() {
    // Every plain file is opened and closed within one operation, so only
    // the data files are still open here.
    std::int16_t status = 0;
    CloseDataFiles(status);
}
