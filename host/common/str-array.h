/*
 * Gives the name StringArray to an Array of byte strings.
 */
#ifndef COMMON_STR_ARRAY_H
#define COMMON_STR_ARRAY_H

#include "common/array.h"
#include "common/str.h"

namespace Common {

typedef Array<String> StringArray;

} // namespace Common

#endif
