// The one version of the programs: the results banner and every --version
// print it, so that a results file and the program that wrote it agree.
#pragma once

#define TARVEX_VERSION "2.5"
