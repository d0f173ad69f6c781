// Formatter tables: the value tables of the middleware's constant families, one row a line.
#include "faptab.h"

const FAPValueRow FAPiReportOptions[] = {{0, nullptr, nullptr}};
const FAPValueRow FAPiMsgTypes[] = {{0, nullptr, nullptr}};
const FAPValueRow FAPiPersistence[] = {{0, nullptr, nullptr}};
const FAPValueRow FAPiMsgFlags[] = {{0, nullptr, nullptr}};
