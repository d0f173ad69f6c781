// A deliberately small middleware library for the binding tests. It defines all 24 entry
// points; each build exports only those its .def file lists, so that libraries lacking
// required or optional entry points can be made. JXCONN answers the build's number as the
// connection handle (JXCONNX the number plus 1000), which tells the tests which file was
// loaded; every other entry answers success, where the program's stubs answer 2298.
#include "jxapi.h"

#ifndef JXTEST_VARIANT
#define JXTEST_VARIANT 0
#endif

namespace {
void JXTestOk(JXLONG* compCode, JXLONG* reason) {
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" void JXENTRY JXBACK_PARMS(JXBACK) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCLOSE_PARMS(JXCLOSE) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCMIT_PARMS(JXCMIT) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCONN_PARMS(JXCONN) {
    *Hconn = JXTEST_VARIANT;
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCONNX_PARMS(JXCONNX) {
    *Hconn = JXTEST_VARIANT + 1000;
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXDISC_PARMS(JXDISC) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXGET_PARMS(JXGET) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXINQ_PARMS(JXINQ) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXOPEN_PARMS(JXOPEN) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXPUT_PARMS(JXPUT) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXPUT1_PARMS(JXPUT1) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXSET_PARMS(JXSET) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXSUB_PARMS(JXSUB) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXSUBRQ_PARMS(JXSUBRQ) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCB_PARMS(JXCB) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCTL_PARMS(JXCTL) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXCRTMH_PARMS(JXCRTMH) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXDLTMH_PARMS(JXDLTMH) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXINQMP_PARMS(JXINQMP) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXSETMP_PARMS(JXSETMP) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXDLTMP_PARMS(JXDLTMP) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXBUFMH_PARMS(JXBUFMH) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXMHBUF_PARMS(JXMHBUF) {
    JXTestOk(CompCode, Reason);
}
extern "C" void JXENTRY JXSTAT_PARMS(JXSTAT) {
    JXTestOk(CompCode, Reason);
}

#pragma GCC diagnostic pop
