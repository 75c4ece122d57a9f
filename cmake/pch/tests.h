// Precompiled for every test program: GoogleTest and the widest host headers.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine.h"
#include "support/tempdir.h"
