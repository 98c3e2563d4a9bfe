// The business modules of dealerdesk as one library: RegisterForms() registers the forms
// of every module that is built (dealer/form_registry.h), so that the main window can
// open them by class name.
//
// Convention: the module in dealer/modules/<m> builds the library dealer_<m> and defines
// `void dealer::<m>::RegisterForms()`, which registers each of its forms by class name;
// src/modules.cpp lists the modules (one line in each of its two lists).
#pragma once

namespace dealer::modules {

void RegisterForms();

}  // namespace dealer::modules
