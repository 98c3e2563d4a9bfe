/*
 * Looks up a state's log text in a static table indexed by the state's number.
 */
#include "engine/item_state.h"

namespace skyapi {

const wchar_t* ItemStateName(uint32_t state) {
  static const wchar_t* const kNames[] = {L"unknow", L"ignore",   L"synced",  L"uping",     L"err",     L"downing",
                                          L"pause",  L"checking", L"wait up", L"wait down", L"not down"};
  // The bound must equal the length of kNames.
  return state < 11 ? kNames[state] : L"undefined";
}

}  // namespace skyapi
