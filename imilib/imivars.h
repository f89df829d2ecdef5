// Every value kind of the library in one include.
#pragma once

#include "imilib/imidatetime.h"
#include "imilib/imivar.h"
#include "imilib/imivardate.h"
#include "imilib/imivarfactory.h"
#include "imilib/imivargps.h"
#include "imilib/imivarint.h"
#include "imilib/imivarorder.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"
