// Test fixture of the polyline and polyface handler tests: the spine fixture with polylines and polyface
// meshes switched on for every output class, lines written directly, and the polyline state reset around
// each case.
#ifndef PLANDOR_TESTS_ENGINE_POLYLINE_FIXTURE_H
#define PLANDOR_TESTS_ENGINE_POLYLINE_FIXTURE_H

#include "engine/handlers_polyline.h"
#include "spine_fixture.h"

class PolylineFixture : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        polyline_reset();
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
            class_entity_switches.Polyline[c] = 1;
            class_entity_switches.Polyfacemesh[c] = 1;
        }
    }
    void TearDown() override {
        polyline_reset();
        SpineTest::TearDown();
    }
    // A fresh start inside one test, for the next case of a table.
    void again() {
        TearDown();
        SetUp();
    }
};

#endif
