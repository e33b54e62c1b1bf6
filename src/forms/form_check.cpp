#include "forms/form_check.h"

#include "app/language.h"
#include "app/shutdown.h"
#include "console/keyboard.h"
#include "data/form_tables.h"
#include "forms/field_layout.h"

namespace {

constexpr int kEnquiryForm = 1;

bool HasEditableField(int form) {
    for (int field = 1; field <= FormFieldCount(form); ++field)
        if (!IsDisplayOnly(form, field)) return true;
    return false;
}

}  // namespace

Text FormOneTrap() {
    if (!HasEditableField(kEnquiryForm))
        return TranslateText("No hi ha cap camp per editar al formulari 1 del fitxer ") +
               FormFilePath();
    // Esc ends the form only when the form's own keys end an edit with it
    // (the driver adds F1 alone).
    if (!KeyListReports(FormKeys(kEnquiryForm), keys::kEsc))
        return TranslateText("No es pot sortir amb Esc del formulari 1 del fitxer ") +
               FormFilePath();
    return Text();
}

void RefuseTrappingFormFile() {
    const Text trap = FormOneTrap();
    if (!trap.empty()) EndProgramWithMessage(trap);
}
