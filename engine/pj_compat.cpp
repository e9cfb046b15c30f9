// The classic PROJ calls over proj_create and proj_trans.
#include "engine/pj_compat.h"

#include <cmath>
#include <memory>

#include <proj.h>

struct pj_compat_handle {
    PJ_CONTEXT *context; // a context of its own, so that PROJ's log goes nowhere but our error text
    PJ *operation;       // the operation of the definition (not a CRS: angles are radians)
};

static std::string last_definition;
static std::string last_error;

const std::string &pj_last_definition() { return last_definition; }
const std::string &pj_last_error() { return last_error; }

// PROJ's log lines are kept as the last error instead of going to the standard error.
static void keep_log_line(void *, int level, const char *text) {
    if (level <= PJ_LOG_ERROR && text) last_error = text;
}

// pj_init: the texts joined into one definition; null when PROJ refuses it (last_error says why).
projPJ pj_init(int argc, char **argv) {
    last_definition.clear();
    last_error.clear();
    for (int i = 0; i < argc; ++i) {
        if (!argv || !argv[i] || !argv[i][0]) continue;
        if (!last_definition.empty()) last_definition += ' ';
        if (argv[i][0] != '+') last_definition += '+';
        last_definition += argv[i];
    }
    if (last_definition.empty()) {
        last_error = "empty projection definition";
        return nullptr;
    }
    PJ_CONTEXT *context = proj_context_create();
    if (!context) {
        last_error = "no PROJ context";
        return nullptr;
    }
    proj_log_func(context, nullptr, keep_log_line);
    PJ *operation = proj_create(context, last_definition.c_str());
    if (!operation) {
        int code = proj_context_errno(context);
        if (last_error.empty()) last_error = code ? proj_context_errno_string(context, code) : "refused";
        proj_context_destroy(context);
        return nullptr;
    }
    return std::make_unique<pj_compat_handle>(pj_compat_handle{context, operation}).release();
}

// One transformation in the given direction; HUGE_VAL in both values on any failure.
static projUV transform(projUV in, projPJ P, PJ_DIRECTION direction) {
    projUV failed = {HUGE_VAL, HUGE_VAL};
    if (!P || !P->operation || !std::isfinite(in.u) || !std::isfinite(in.v)) return failed;
    proj_errno_reset(P->operation);
    PJ_COORD c = proj_coord(in.u, in.v, 0.0, 0.0);
    PJ_COORD out = proj_trans(P->operation, direction, c);
    int code = proj_errno(P->operation);
    if (code != 0 || !std::isfinite(out.uv.u) || !std::isfinite(out.uv.v) || out.uv.u == HUGE_VAL) {
        if (code != 0) last_error = proj_context_errno_string(P->context, code);
        return failed;
    }
    return projUV{out.uv.u, out.uv.v};
}

projUV pj_fwd(projUV lp, projPJ P) { return transform(lp, P, PJ_FWD); }
projUV pj_inv(projUV xy, projPJ P) { return transform(xy, P, PJ_INV); }

void pj_free(projPJ P) {
    if (!P) return;
    if (P->operation) proj_destroy(P->operation);
    if (P->context) proj_context_destroy(P->context);
    std::unique_ptr<pj_compat_handle> owner(P);
}
