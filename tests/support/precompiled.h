// The headers nearly every test file reads, compiled once for the whole test
// program: parsing them again for each of its many files was most of the
// build's time.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QtTest>
#include <QtWidgets>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
