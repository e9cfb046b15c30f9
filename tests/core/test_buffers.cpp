// Tests of the growable work buffers: growth sequences per rule, all-or-nothing growth under injected
// allocation failures, size overflow, releases, the point adders, and kept lines written through shapelib.
#include "core/buffers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/settings.h"
#include "geometry/transform.h"

namespace fs = std::filesystem;

namespace {

// Allocation hook for failure injection: the first `allow` calls succeed, the next ones fail.
int hook_calls = 0;
// With INT_MAX as the limit no call is refused until fail_after sets a lower one.
int hook_allow = INT_MAX;
// The count goes up on refused calls too, so after the first failure every later call fails as
// well. With hook_allow 2, the calls that find hook_calls at 0 and 1 pass, and the one that finds
// 2 gets null. A refused call leaves ptr untouched, as a failing realloc does, so the caller still
// owns the old block.
void *counting_realloc(void *ptr, size_t bytes) {
    if (hook_calls++ >= hook_allow)
        return nullptr;
    return std::realloc(ptr, bytes);
}
// Restarts the count, so `allow` is counted from this call on and not from the start of the test.
// Call it after the buffers are prepared, right before the growth that is to fail.
void fail_after(int allow) {
    hook_calls = 0;
    hook_allow = allow;
    buffers_realloc_hook = counting_realloc;
}
// Leaves the counting hook installed, with a limit that is out of reach, so hook_calls still tells
// how often the allocator was asked.
void allocations_succeed() { fail_after(INT_MAX); }

// The buffers, the transform and the geometry settings are globals shared by all tests here, so
// each test has to begin from their reset state.
class BuffersTest : public ::testing::Test {
protected:
    void SetUp() override {
        buffers_reset();
        transform_reset();
        geometry_settings.CoordsOffset = 0;
        // The transform tests need both switches off at the start. Clearing UCS here also covers a
        // test that switched it on and stopped at a failed assertion.
        geometry_settings.UCS = 0;
    }
    void TearDown() override {
        buffers_reset();
        transform_reset();
        geometry_settings.CoordsOffset = 0;
    }
};

// The five point stores with their growth and release functions.
struct store_entry {
    const char *name;
    // Points at the global store itself. The growth functions take no arguments, so a request set
    // through this pointer is what grow() sees.
    point_store *store;
    int (*grow)();
    void (*release)();
};

// Both the growth test and the release test loop over this table, so a store added here is covered
// by the two of them.
const store_entry point_stores[] = {
    {"vertex_buffer", &vertex_buffer, grow_vertex_buffer, free_vertex_buffer},
    {"block_point_store", &block_point_store, grow_block_point_store, free_block_point_store},
    {"hatch_point_store", &hatch_point_store, grow_hatch_point_store, free_hatch_point_store},
    {"island_point_store", &island_point_store, grow_island_point_store, free_island_point_store},
    {"part_point_arrays", &part_point_arrays, grow_part_arrays, free_part_arrays},
};

// ---------------------------------------------------------------------------------------------------------
// Growth sequences.

struct growth_step {
    // Points asked for in a point store; the text box test puts the element count here instead.
    int request;
    int capacity; // after the growth
};

// An empty store gets the larger of the request and 2048, a store that is too small gets the
// request plus 2048, and a request that already fits changes nothing. So 10 gives 2048, then 2049
// gives 2049 + 2048 = 4097, and 5001 after 5000 gives 7049.
TEST_F(BuffersTest, PointStoresFollowThePointStoreRule) {
    const std::vector<std::vector<growth_step>> sequences = {
        {{10, 2048}, {2048, 2048}, {2049, 4097}, {100, 4097}},
        {{5000, 5000}, {5000, 5000}, {5001, 7049}},
        {{0, 0}, {1, 2048}},
    };
    for (const store_entry &e : point_stores) {
        for (const auto &sequence : sequences) {
            // Each sequence counts from an empty store; capacity left by the one before would make
            // its first request fit without growing.
            e.release();
            for (const growth_step &g : sequence) {
                e.store->request = g.request;
                ASSERT_EQ(e.grow(), 1) << e.name;
                EXPECT_EQ(e.store->capacity, g.capacity) << e.name << " request " << g.request;
                // A request of 0 on an empty store succeeds without allocating, so there is no
                // last element to write.
                if (g.capacity > 0) {
                    // Every element up to capacity is usable in all three arrays.
                    e.store->x[g.capacity - 1] = 1;
                    e.store->y[g.capacity - 1] = 2;
                    e.store->z[g.capacity - 1] = 3;
                }
            }
        }
    }
}

// The first growth gives 3000 elements and the second has to enlarge all three arrays. Each array
// holds a different function of i, so a mix-up between x, y and z would show. The values are exact
// in binary, which makes == a fair comparison.
TEST_F(BuffersTest, GrowthKeepsContents) {
    vertex_buffer.request = 3000;
    ASSERT_EQ(grow_vertex_buffer(), 1);
    for (int i = 0; i < 3000; i++) {
        vertex_buffer.x[i] = i;
        vertex_buffer.y[i] = -i;
        vertex_buffer.z[i] = 0.5 * i;
    }
    vertex_buffer.request = 20000;
    ASSERT_EQ(grow_vertex_buffer(), 1);
    for (int i = 0; i < 3000; i++)
        ASSERT_TRUE(vertex_buffer.x[i] == i && vertex_buffer.y[i] == -i && vertex_buffer.z[i] == 0.5 * i) << i;
}

// Adds records one by one to a pool and lists the capacities it passes through.
template <typename T>
std::vector<int> pool_capacities(record_array<T> &pool, int (*grow)(), int records) {
    // Holds one entry for each change of capacity, not one for each record.
    std::vector<int> capacities;
    for (int i = 0; i < records; i++) {
        // Growth is asked for before every record and must do nothing while there is room. EXPECT
        // is used because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(grow(), 1);
        if (capacities.empty() || capacities.back() != pool.capacity)
            capacities.push_back(pool.capacity);
        std::memset(static_cast<void *>(&pool.items[pool.count]), 0xA5, sizeof(T)); // the new slot is writable
        // The growth functions only make room; advancing the count is the caller's part.
        pool.count++;
    }
    return capacities;
}

// The step doubles from 32 up to a limit of 1024: 32, then +64 = 96, +128 = 224, +256 = 480, +512
// = 992, +1024 = 2016, and +1024 from there on. 5000 records pass 4064 and so end at 5088.
TEST_F(BuffersTest, PoolsFollowThePoolRule) {
    const std::vector<int> expected = {32, 96, 224, 480, 992, 2016, 3040, 4064, 5088};
    EXPECT_EQ(pool_capacities(hatch_line_rings, grow_hatch_line_rings, 5000), expected);
    EXPECT_EQ(pool_capacities(island_rings, grow_island_rings, 5000), expected);
    EXPECT_EQ(pool_capacities(hatch_rings, grow_hatch_rings, 5000), expected);
    EXPECT_EQ(pool_capacities(mesh_vertex, grow_mesh_vertices, 5000), expected);
    EXPECT_EQ(pool_capacities(polyface_faces, grow_polyface_faces, 5000), expected);
    EXPECT_EQ(mesh_vertex.step, 1024);
}

// 500 records bring each pool past 480 to 992, with its step well above 32. Releasing must reset
// the step together with the memory, or the second filling would not start with 32 and 96 again.
TEST_F(BuffersTest, MeshReleaseStartsTheStepAgain) {
    pool_capacities(mesh_vertex, grow_mesh_vertices, 500);
    pool_capacities(polyface_faces, grow_polyface_faces, 500);
    free_mesh_vertices();
    free_polyface_faces();
    EXPECT_EQ(mesh_vertex.step, 32);
    EXPECT_EQ(polyface_faces.step, 32);
    EXPECT_EQ(pool_capacities(mesh_vertex, grow_mesh_vertices, 40), (std::vector<int>{32, 96}));
    EXPECT_EQ(pool_capacities(polyface_faces, grow_polyface_faces, 40), (std::vector<int>{32, 96}));
}

TEST_F(BuffersTest, HandleListGrowsBy1024Zeroed) {
    ASSERT_EQ(grow_handle_list(), 1);
    ASSERT_EQ(handle_list.capacity, 1024);
    for (int i = 0; i < 1024; i++)
        for (unsigned char b : handle_list.items[i].bytes)
            ASSERT_EQ(b, 0);
    // Marks the old elements, so that the next growth shows two things at once: they are kept, and
    // only the new part is zeroed.
    std::memset(static_cast<void *>(handle_list.items), 0xFF, 1024 * sizeof(entity_handle));
    handle_list.count = 1000;
    ASSERT_EQ(grow_handle_list(), 1);
    EXPECT_EQ(handle_list.capacity, 1024); // room left: nothing happens
    // The list is full when count equals capacity, and only then does it grow.
    handle_list.count = 1024;
    ASSERT_EQ(grow_handle_list(), 1);
    ASSERT_EQ(handle_list.capacity, 2048);
    // The last old element still holds its mark, so the zeroing began at 1024 and not earlier.
    EXPECT_EQ(handle_list.items[1023].bytes[7], 0xFF);
    for (int i = 1024; i < 2048; i++)
        for (unsigned char b : handle_list.items[i].bytes)
            ASSERT_EQ(b, 0) << i;
}

// There is no request here: the list has room while count is below capacity, and a full one grows
// to count + 2048. A count of 2047 still leaves one free element, while 2048 gives 4096.
TEST_F(BuffersTest, TextBoxesFollowThePointStoreRuleOnTheirCount) {
    const growth_step steps[] = {{0, 2048}, {2047, 2048}, {2048, 4096}, {4096, 6144}};
    for (const growth_step &g : steps) {
        text_boxes.count = g.request;
        ASSERT_EQ(grow_text_boxes(), 1);
        EXPECT_EQ(text_boxes.capacity, g.capacity) << "count " << g.request;
    }
}

TEST_F(BuffersTest, ExactArraysTakeWhatIsAsked) {
    ASSERT_EQ(alloc_part_starts(5), 1);
    EXPECT_EQ(part_starts.capacity, 5);
    part_starts.items[4] = 44;
    // Asking for less than the capacity succeeds and never shrinks the array.
    ASSERT_EQ(grow_part_starts(3), 1);
    EXPECT_EQ(part_starts.capacity, 5);
    ASSERT_EQ(grow_part_starts(9), 1);
    // The new capacity is exactly 9, with no margin added as in the point stores.
    EXPECT_EQ(part_starts.capacity, 9);
    EXPECT_EQ(part_starts.items[4], 44);
    ASSERT_EQ(grow_block_parts(7), 1);
    EXPECT_EQ(block_parts.capacity, 7);
    ASSERT_EQ(alloc_index_list(11), 1);
    EXPECT_EQ(index_list.capacity, 11);
    ASSERT_EQ(alloc_scratch_xyz(13), 1);
    EXPECT_EQ(scratch_xyz.capacity, 13);
    scratch_xyz.z[12] = 1;
}

// The lists are made with room for 0 elements and filled after every growth, so each call finds a
// full list and adds exactly one element.
TEST_F(BuffersTest, MatchAndValueListsGrowOneElementAtATime) {
    ASSERT_EQ(new_match_lists(3, 0), 1);
    ASSERT_EQ(new_value_lists(2, 0), 1);
    for (int expected = 1; expected <= 3; expected++) {
        ASSERT_EQ(grow_match_list(1), 1);
        EXPECT_EQ(match_lists[1].capacity, expected);
        match_lists[1].indices[match_lists[1].count] = 10 * expected;
        match_lists[1].points[match_lists[1].count] = {1.0 * expected, 2.0, 3.0};
        match_lists[1].count++;
        ASSERT_EQ(grow_value_list(0), 1);
        EXPECT_EQ(value_lists[0].capacity, expected);
        value_lists[0].tags[value_lists[0].count] = expected;
        // The slot is one fixed-size text, so the write is bounded by VALUE_TEXT_SIZE.
        std::snprintf(value_lists[0].texts[value_lists[0].count], VALUE_TEXT_SIZE, "text %d", expected);
        value_lists[0].count++;
    }
    // Growing list 1 three times must leave its neighbour alone.
    EXPECT_EQ(match_lists[0].capacity, 0);
    EXPECT_EQ(match_lists[1].indices[0], 10);
    EXPECT_EQ(match_lists[1].points[2].x, 3.0);
    EXPECT_STREQ(value_lists[0].texts[1], "text 2");
    // Three lists were made, so 3 is the first index past the end; the next line tries one below
    // the start.
    EXPECT_EQ(grow_match_list(3), 0); // no such list
    EXPECT_EQ(grow_value_list(-1), 0);
    // A list with room does not grow.
    ASSERT_EQ(new_match_lists(1, 13), 1);
    ASSERT_EQ(grow_match_list(0), 1);
    EXPECT_EQ(match_lists[0].capacity, 13);
}

// ---------------------------------------------------------------------------------------------------------
// Failures.

// A growth that fails on the x, y or z array leaves the store as it was: same capacity, same contents, and
// a later growth succeeds with the contents kept.
TEST_F(BuffersTest, FailedPointStoreGrowthIsAllOrNothing) {
    // `failing` is the number of allocations that succeed before the refusal. With 1, one array
    // has been dealt with when the next is refused, and the store must still read back as 2048
    // complete points.
    for (int failing = 0; failing < 3; failing++) {
        SCOPED_TRACE("failing array " + std::to_string(failing));
        // The pass before ended with 4097 elements, and the refusal is only met when the growth
        // starts from 2048.
        buffers_reset();
        island_point_store.request = 100;
        ASSERT_EQ(grow_island_point_store(), 1);
        for (int i = 0; i < 2048; i++) {
            island_point_store.x[i] = i;
            island_point_store.y[i] = i + 0.25;
            island_point_store.z[i] = i + 0.5;
        }
        island_point_store.count = 2048;
        island_point_store.request = 2049;
        fail_after(failing);
        EXPECT_EQ(grow_island_point_store(), 0);
        EXPECT_EQ(buffers_last_error, BUFFER_NO_MEMORY);
        EXPECT_EQ(island_point_store.capacity, 2048);
        EXPECT_EQ(island_point_store.count, 2048);
        for (int i = 0; i < 2048; i++)
            ASSERT_TRUE(island_point_store.x[i] == i && island_point_store.y[i] == i + 0.25 &&
                        island_point_store.z[i] == i + 0.5);
        allocations_succeed();
        // The request is not set again: the failed try must have left it at 2049, which gives 2049
        // + 2048 = 4097.
        ASSERT_EQ(grow_island_point_store(), 1);
        EXPECT_EQ(island_point_store.capacity, 4097);
        EXPECT_EQ(island_point_store.z[2047], 2047.5);
        // Touches the last new element, which is out of bounds if an array kept its old size after
        // the failed try.
        island_point_store.z[4096] = 1;
    }
}

TEST_F(BuffersTest, FailedGrowthOfEveryBufferReportsAndKeepsState) {
    struct failure_case {
        const char *name;
        int (*prepare)();      // brings the buffer to a full state
        int (*grow)();         // the growth that must fail
        int (*capacity)();     // the capacity to compare
        // A match list grows its indices and its points together, so 1 lets the first of them
        // through and refuses the second.
        int allow;             // allocations that succeed before the failure
    } cases[] = {
        {"hatch rings", [] { for (int i = 0; i < 32; i++) { grow_hatch_rings(); hatch_rings.count++; } return 1; },
         [] { return grow_hatch_rings(); }, [] { return hatch_rings.capacity; }, 0},
        {"mesh vertices", [] { for (int i = 0; i < 32; i++) { grow_mesh_vertices(); mesh_vertex.count++; } return 1; },
         [] { return grow_mesh_vertices(); }, [] { return mesh_vertex.capacity; }, 0},
        {"handle list", [] { grow_handle_list(); handle_list.count = 1024; return 1; },
         [] { return grow_handle_list(); }, [] { return handle_list.capacity; }, 0},
        {"text boxes", [] { grow_text_boxes(); text_boxes.count = 2048; return 1; },
         [] { return grow_text_boxes(); }, [] { return text_boxes.capacity; }, 0},
        {"block parts", [] { return grow_block_parts(10); }, [] { return grow_block_parts(20); },
         [] { return block_parts.capacity; }, 0},
        {"match list", [] { int ok = new_match_lists(2, 1); match_lists[1].count = 1; return ok; },
         [] { return grow_match_list(1); }, [] { return match_lists[1].capacity; }, 0},
        {"match list second array", [] { int ok = new_match_lists(2, 1); match_lists[1].count = 1; return ok; },
         [] { return grow_match_list(1); }, [] { return match_lists[1].capacity; }, 1},
        {"memory polylines", [] {
             // Fills all 2048 slots with counted lines, so that the next line needs a larger slot
             // array.
             for (int i = 0; i < 2048; i++) { if (!new_memory_polyline(2)) return 0; memory_polyline.count++; }
             return 1; },
         [] { return new_memory_polyline(2); }, [] { return memory_polyline.capacity; }, 0},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the global buffers, and some use the same list, so each one starts from
        // nothing.
        buffers_reset();
        ASSERT_TRUE(c.prepare());
        int before = c.capacity();
        // Set only after prepare(), whose own allocations must neither fail nor use up the
        // allowance.
        fail_after(c.allow);
        EXPECT_EQ(c.grow(), 0);
        EXPECT_EQ(buffers_last_error, BUFFER_NO_MEMORY);
        EXPECT_EQ(c.capacity(), before);
        allocations_succeed();
        // Cleared so that the next case cannot pass its error check on the code left by this one.
        buffers_last_error = 0;
        EXPECT_EQ(c.grow(), 1);
        // Only an increase is asked for, because the growth rules differ from buffer to buffer.
        EXPECT_GT(c.capacity(), before);
    }
}

// Making lists fails part way: no list is left, nothing leaks (the sanitizer build checks that).
TEST_F(BuffersTest, FailedListCreationLeavesNoLists) {
    // Every value from 0 to 6 must fail for three value lists. The bound fits one allocation for
    // the array of lists plus tags and texts for each list: 1 + 3 * 2 = 7.
    for (int allow = 0; allow < 7; allow++) {
        fail_after(allow);
        EXPECT_EQ(new_value_lists(3, 4), 0) << allow;
        EXPECT_EQ(value_list_count, 0);
        EXPECT_EQ(value_lists, nullptr);
        // Starts the count again for the second allocation under test. The scratch arrays x, y and
        // z take three calls, so an allowance of 3 is the first that is enough.
        fail_after(allow);
        EXPECT_EQ(alloc_scratch_xyz(10), allow >= 3 ? 1 : 0);
        // The loop runs upwards, so the refused passes 0 to 2 come before the first success and
        // find no older capacity.
        EXPECT_EQ(scratch_xyz.capacity, allow >= 3 ? 10 : 0);
    }
}

// Sizes beyond the int range fail cleanly, without asking the allocator for a wrapped-around size.
TEST_F(BuffersTest, OversizedRequestsFailWithoutAllocating) {
    // Nothing is to fail here; the hook is installed only for its count of calls.
    fail_after(INT_MAX);
    block_point_store.request = 3000;
    ASSERT_EQ(grow_block_point_store(), 1);
    int calls = hook_calls;
    // The smallest request that overflows: adding the margin of 2048 would give INT_MAX + 1.
    block_point_store.request = INT_MAX - 2047;
    EXPECT_EQ(grow_block_point_store(), 0);
    // An unchanged count proves that the size is checked before the allocator is reached.
    EXPECT_EQ(hook_calls, calls);
    EXPECT_EQ(block_point_store.capacity, 3000);
    EXPECT_EQ(buffers_last_error, BUFFER_NO_MEMORY);
    // The same for a record array grown by its count.
    ASSERT_EQ(grow_text_boxes(), 1);
    calls = hook_calls;
    // No elements stand behind this count. It only makes count + 2048 pass INT_MAX, and it is put
    // back to 0 below before the list is used again.
    text_boxes.count = INT_MAX - 1000;
    EXPECT_EQ(grow_text_boxes(), 0);
    EXPECT_EQ(hook_calls, calls);
    EXPECT_EQ(text_boxes.capacity, 2048);
    text_boxes.count = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Releases.

TEST_F(BuffersTest, ReleasesZeroCountsAndCapacities) {
    for (const store_entry &e : point_stores) {
        e.store->request = 4000;
        ASSERT_EQ(e.grow(), 1);
        e.store->count = 3999;
        e.release();
        EXPECT_EQ(e.store->count, 0) << e.name;
        // The request has to go as well, since the next growth reads it and would otherwise bring
        // back the old size.
        EXPECT_EQ(e.store->request, 0) << e.name;
        EXPECT_EQ(e.store->capacity, 0) << e.name;
        EXPECT_EQ(e.store->x, nullptr) << e.name;
        e.release(); // releasing an empty store is harmless
    }
    grow_text_boxes();
    text_boxes.count = 5;
    free_text_boxes();
    EXPECT_EQ(text_boxes.count, 0);
    ASSERT_EQ(new_memory_polyline(4), 1);
    // new_memory_polyline puts the line in the slot at count but does not count it; that is left
    // to the caller.
    memory_polyline.count = 1;
    free_memory_polylines();
    EXPECT_EQ(memory_polyline.count, 0);
    EXPECT_EQ(memory_polyline.capacity, 0);
    alloc_index_list(4);
    index_list.count = 3;
    free_index_list();
    EXPECT_EQ(index_list.count, 0);
}

// The run's reset frees each coordinate store and grows it again for 1024 points: 2048 points, count 0.
TEST_F(BuffersTest, ReleaseThenRequestOf1024Gives2048Empty) {
    vertex_buffer.request = 9000;
    ASSERT_EQ(grow_vertex_buffer(), 1);
    vertex_buffer.count = 9000;
    free_vertex_buffer();
    // 1024 is below the minimum of an empty store, hence 2048. Had the release kept the 9000
    // points, this request would fit and the capacity would stay at 9000.
    vertex_buffer.request = 1024;
    ASSERT_EQ(grow_vertex_buffer(), 1);
    EXPECT_EQ(vertex_buffer.capacity, 2048);
    EXPECT_EQ(vertex_buffer.count, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Point adders.

TEST_F(BuffersTest, DrawingPointLosesTheBlockBasePoint) {
    // The base point is subtracted on each axis: 11.5 - 10 = 1.5, 18 - 20 = -2 and 30 - 30 = 0.
    // The other tests of this adder expect unshifted points, so the base must be back at zero when
    // they run.
    block_base_point = {10.0, 20.0, 30.0};
    ASSERT_EQ(add_drawing_point(11.5, 18.0, 30.0), 1);
    ASSERT_EQ(vertex_buffer.count, 1);
    EXPECT_EQ(vertex_buffer.x[0], 1.5);
    EXPECT_EQ(vertex_buffer.y[0], -2.0);
    EXPECT_EQ(vertex_buffer.z[0], 0.0);
}

// The expected point comes from transform_vertex_run itself, so this test shows that the adder
// applies the same transform once; it does not check the formulas of the transform.
TEST_F(BuffersTest, TransformedPointPassesTheRunTransformOnce) {
    // Identity: the point lands as given.
    ASSERT_EQ(add_transformed_point(1.25, -2.5, 3.75), 1);
    EXPECT_EQ(vertex_buffer.x[0], 1.25);
    EXPECT_EQ(vertex_buffer.y[0], -2.5);
    EXPECT_EQ(vertex_buffer.z[0], 3.75);
    // With a coordinate offset and a UCS in force the stored point is the one-point run transform of it.
    geometry_settings.CoordsOffset = 1;
    geometry_settings.xCoordOffset = 1000.0;
    geometry_settings.yCoordOffset = -500.0;
    geometry_settings.UCS = 1;
    point3d origin = {5.0, 6.0, 0.0};
    ucs_transform_set(&origin, 0.0, 1.0);
    double x = 7.0, y = 8.0, z = 9.0;
    // Works in place: x, y and z hold the expected point afterwards.
    transform_vertex_run(1, &x, &y, &z);
    // If the transform left x and y as they were, the comparison below would pass even for an
    // adder that skips it.
    ASSERT_FALSE(x == 7.0 && y == 8.0);
    ASSERT_EQ(add_transformed_point(7.0, 8.0, 9.0), 1);
    // The identity point above took index 0.
    EXPECT_EQ(vertex_buffer.x[1], x);
    EXPECT_EQ(vertex_buffer.y[1], y);
    EXPECT_EQ(vertex_buffer.z[1], z);
    // TearDown puts back CoordsOffset but not this switch.
    geometry_settings.UCS = 0;
}

// Callers that ask for too little room (or none) get a grown buffer, never a write past it.
TEST_F(BuffersTest, AddersGrowAFullBuffer) {
    // No request is ever set, so all the room comes from the adder's own growth.
    for (int i = 0; i < 10000; i++)
        ASSERT_EQ(add_drawing_point(i, 2.0 * i, 0.5), 1);
    ASSERT_EQ(vertex_buffer.count, 10000);
    EXPECT_GE(vertex_buffer.capacity, 10000);
    for (int i = 0; i < 10000; i++)
        ASSERT_TRUE(vertex_buffer.x[i] == i && vertex_buffer.y[i] == 2.0 * i);
    // When the growth fails, the point is refused and the buffer stays as it was.
    vertex_buffer.count = vertex_buffer.capacity;
    int capacity = vertex_buffer.capacity;
    // Refuses the very first allocation; the count was set to the capacity, so the next point
    // cannot be stored without one.
    fail_after(0);
    EXPECT_EQ(add_drawing_point(1, 1, 1), 0);
    EXPECT_EQ(vertex_buffer.count, capacity);
    EXPECT_EQ(buffers_last_error, BUFFER_NO_MEMORY);
}

// The run starts at vertex_base; the island store keeps its own count.
TEST_F(BuffersTest, RunsStartAtVertexBaseIndependentOfTheIslandStore) {
    island_point_store.request = 10;
    ASSERT_EQ(grow_island_point_store(), 1);
    island_point_store.count = 7;
    ASSERT_EQ(add_drawing_point(1, 1, 1), 1);
    EXPECT_EQ(vertex_buffer.x[0], 1); // vertex_base is 0 whatever the island store holds
    vertex_base = 3;
    vertex_buffer.count = 0;
    ASSERT_EQ(add_drawing_point(4, 4, 4), 1);
    // A point goes to vertex_base + count, here 3 + 0.
    EXPECT_EQ(vertex_buffer.x[3], 4);
    // The count is relative to vertex_base, so it is 1 and not 4.
    EXPECT_EQ(vertex_buffer.count, 1);
    EXPECT_EQ(island_point_store.count, 7);
}

// ---------------------------------------------------------------------------------------------------------
// Kept lines.

TEST_F(BuffersTest, MemoryPolylineSlotsGrowWhenFull) {
    // The first 2048 lines fill the slots, and the last one makes them grow to 2048 + 2048 = 4096.
    for (int i = 0; i < 2049; i++) {
        ASSERT_EQ(new_memory_polyline(2), 1) << i;
        // After a successful call the slot at count must exist, because the new line has been put
        // there.
        ASSERT_LT(memory_polyline.count, memory_polyline.capacity);
        memory_polyline.count++;
    }
    EXPECT_EQ(memory_polyline.capacity, 4096);
    // A record made and never counted is replaced, not leaked.
    ASSERT_EQ(new_memory_polyline(3), 1);
    // The count did not move after the line of 3 points, so this call uses the same slot and has
    // to dispose of that line first.
    ASSERT_EQ(new_memory_polyline(5), 1);
    EXPECT_EQ(memory_polyline.lines[memory_polyline.count]->nVertices, 5);
}

// A kept line filled as the line writer fills it goes through shapelib's writer and reads back, with Z and
// without measures.
TEST_F(BuffersTest, KeptPolylineWritesAndReadsBackAsArcZ) {
    const double xs[] = {0.0, 10.0, 10.0}, ys[] = {0.0, 0.0, 5.0}, zs[] = {1.0, 2.0, 3.0};
    ASSERT_EQ(new_memory_polyline(3), 1);
    // The count is still 0, so the new line is in slot 0.
    SHPObject *line = memory_polyline.lines[0];
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->bMeasureIsUsed, 0);
    line->nSHPType = SHPT_ARCZ;
    // The line is a single part, and its points start at index 0.
    line->panPartType[0] = 0;
    for (int i = 0; i < 3; i++) {
        line->padfX[i] = xs[i];
        line->padfY[i] = ys[i];
        line->padfZ[i] = zs[i];
    }
    // The extents are given by hand and have to match the points above.
    line->dfXMin = 0; line->dfXMax = 10; line->dfYMin = 0; line->dfYMax = 5; line->dfZMin = 1; line->dfZMax = 3;
    memory_polyline.count = 1;

    // The process id keeps test runs that go on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("plandor_buffers_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string base = (dir / "kept").string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_ARCZ);
    ASSERT_NE(shp, nullptr);
    // With -1 shapelib appends the shape and returns its index, which is 0 for the first one in
    // the file.
    EXPECT_EQ(SHPWriteObject(shp, -1, line), 0);
    // The file has to be closed before it is opened again, as shapelib completes the header on
    // closing.
    SHPClose(shp);

    shp = SHPOpen(base.c_str(), "rb");
    ASSERT_NE(shp, nullptr);
    SHPObject *back = SHPReadObject(shp, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nSHPType, SHPT_ARCZ);
    EXPECT_EQ(back->nParts, 1);
    ASSERT_EQ(back->nVertices, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(back->padfX[i], xs[i]);
        EXPECT_EQ(back->padfY[i], ys[i]);
        EXPECT_EQ(back->padfZ[i], zs[i]);
    }
    EXPECT_EQ(back->bMeasureIsUsed, 0);
    // SHPReadObject hands over an object that the caller has to destroy; closing the file does not
    // free it.
    SHPDestroyObject(back);
    SHPClose(shp);
    // 3 points with Z and no measures: header 44 + parts 4 + xy 48 + z range 16 + z 24 = 136 bytes of content.
    EXPECT_EQ(fs::file_size(base + ".shp"), 100u + 8u + 136u);
    fs::remove_all(dir);
}

} // namespace
