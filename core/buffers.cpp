// Growable work buffers: the three growth rules on point stores and record arrays, the releases, the kept
// lines as shapelib objects and the list heads of the text matching. The point adders of the vertex buffer,
// which pass each point through the run transform, belong to geometry/transform.
//
// Every size is computed in 64 bits and checked against the int range of the counts and against size_t
// before it reaches the allocator, so no growth can wrap around into a small allocation.
#include "core/buffers.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>


// Allocation hook: realloc semantics. Replaced by tests to make allocations fail.
static void *buffers_default_realloc(void *ptr, size_t bytes) {
    return std::realloc(ptr, bytes);
}

point_store vertex_buffer;       // filled by every entity handler
point_store block_point_store;   // filled inside block inserts
point_store hatch_point_store;   // filled by the hatch polygon entry
point_store island_point_store;  // filled by the island collection
point_store part_point_arrays;   // filled by polygon assembly
point_store scratch_xyz;         // one temporary use at a time

record_array<polygon_part> hatch_line_rings = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<polygon_part> island_rings = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<polygon_part> hatch_rings = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<point3d> mesh_vertex = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<polyface_face> polyface_faces = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<entity_handle> handle_list = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<int> part_starts = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<block_part_record> block_parts = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<int> index_list = {nullptr, 0, 0, POOL_FIRST_STEP};
record_array<text_box_record> text_boxes = {nullptr, 0, 0, POOL_FIRST_STEP};
memory_polyline_store memory_polyline;

match_list *match_lists;   // made by new_match_lists
int match_list_count;      // heads in match_lists
value_list *value_lists;   // made by new_value_lists
int value_list_count;      // heads in value_lists

int vertex_base;                                   // set by the per-entity reset of the walk
point3d block_base_point = {0.0, 0.0, 0.0};        // set by block expansion
int buffers_last_error;                            // set by a failed growth
void *(*buffers_realloc_hook)(void *ptr, size_t bytes) = buffers_default_realloc;

/*
** Allocation helpers.
*/

// Records a failed growth; returns 0 for the caller to pass on.
static int buffers_no_memory() {
    buffers_last_error = BUFFER_NO_MEMORY;
    return 0;
}

// Reallocates *array to exactly n elements of T (n > 0, at most INT_MAX). True with *array replaced; false
// with *array untouched (the old contents stay valid).
template <typename T>
static bool buffers_resize(T *&array, long long n) {
    if (n <= 0 || n > INT_MAX || static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(T))
        return false;
    void *grown = buffers_realloc_hook(array, static_cast<size_t>(n) * sizeof(T));
    if (!grown)
        return false;
    array = static_cast<T *>(grown);
    return true;
}

// Frees a store's array; a null one is fine.
template <typename T>
static void buffers_release(T *&array) {
    std::free(array);
    array = nullptr;
}

/*
** Point stores.
*/

// The point-store rule: the size a store must grow to for request, given its capacity.
static long long point_store_target(long long request, long long capacity) {
    if (capacity == 0)
        return request > POINT_STORE_MARGIN ? request : POINT_STORE_MARGIN;
    return request + POINT_STORE_MARGIN;
}

// Grows a point store for its request, all three arrays or none. 1 when request <= capacity after, else 0.
static int grow_point_store(point_store &store) {
    if (store.request <= store.capacity)
        return 1;
    long long target = point_store_target(store.request, store.capacity);
    // The arrays are handled in the order x, y, z; one that failed keeps its old block, and the ones already
    // grown are merely larger than the capacity says.
    if (!buffers_resize(store.x, target) || !buffers_resize(store.y, target) || !buffers_resize(store.z, target))
        return buffers_no_memory();
    store.capacity = static_cast<int>(target);
    return 1;
}

// Frees a point store's arrays; count, request and capacity 0.
static void free_point_store(point_store &store) {
    buffers_release(store.x);
    buffers_release(store.y);
    buffers_release(store.z);
    store.count = 0;
    store.request = 0;
    store.capacity = 0;
}

int grow_vertex_buffer() { return grow_point_store(vertex_buffer); }
int grow_block_point_store() { return grow_point_store(block_point_store); }
int grow_hatch_point_store() { return grow_point_store(hatch_point_store); }
int grow_island_point_store() { return grow_point_store(island_point_store); }
int grow_part_arrays() { return grow_point_store(part_point_arrays); }

void free_vertex_buffer() { free_point_store(vertex_buffer); }
void free_block_point_store() { free_point_store(block_point_store); }
void free_hatch_point_store() { free_point_store(hatch_point_store); }
void free_island_point_store() { free_point_store(island_point_store); }
void free_part_arrays() { free_point_store(part_point_arrays); }

// Exactly n points (count 0); what scratch_xyz held before is released. 1, or 0 with nothing allocated.
int alloc_scratch_xyz(int n) {
    free_point_store(scratch_xyz);
    if (n <= 0)
        return n == 0 ? 1 : 0;
    if (!buffers_resize(scratch_xyz.x, n) || !buffers_resize(scratch_xyz.y, n) || !buffers_resize(scratch_xyz.z, n)) {
        free_point_store(scratch_xyz);
        return buffers_no_memory();
    }
    scratch_xyz.capacity = n;
    scratch_xyz.request = n;
    return 1;
}

void free_scratch_xyz() { free_point_store(scratch_xyz); }

/*
** Record arrays.
*/

// The pool rule: room for one more record. The step doubles once per growth while below 1024.
template <typename T>
static int grow_pool(record_array<T> &pool) {
    if (pool.count < pool.capacity)
        return 1;
    int step = pool.step < POOL_FIRST_STEP ? POOL_FIRST_STEP : pool.step;
    long long target;
    if (pool.capacity == 0) {
        step = POOL_FIRST_STEP;
        target = step;
    } else {
        if (step < POOL_MAX_STEP)
            step *= 2;
        target = static_cast<long long>(pool.capacity) + step;
    }
    while (target <= pool.count) // a count beyond capacity: keep applying the last step
        target += step;
    if (!buffers_resize(pool.items, target))
        return buffers_no_memory();
    pool.capacity = static_cast<int>(target);
    pool.step = step;
    return 1;
}

// Room for one more record by the point-store rule with count as the request; new records zeroed.
template <typename T>
static int grow_by_count(record_array<T> &array) {
    if (array.count < array.capacity)
        return 1;
    long long target = point_store_target(array.count, array.capacity);
    if (target <= array.count)
        target = static_cast<long long>(array.count) + POINT_STORE_MARGIN;
    if (!buffers_resize(array.items, target))
        return buffers_no_memory();
    std::memset(static_cast<void *>(array.items + array.capacity), 0,
                static_cast<size_t>(target - array.capacity) * sizeof(T));
    array.capacity = static_cast<int>(target);
    return 1;
}

// The exact rule: nothing when n <= capacity, else exactly n records, contents kept.
template <typename T>
static int grow_exact(record_array<T> &array, int n) {
    if (n <= array.capacity)
        return 1;
    if (!buffers_resize(array.items, n))
        return buffers_no_memory();
    array.capacity = n;
    return 1;
}

// Frees a record array; count and capacity 0, step back to 32.
template <typename T>
static void free_records(record_array<T> &array) {
    buffers_release(array.items);
    array.count = 0;
    array.capacity = 0;
    array.step = POOL_FIRST_STEP;
}

int grow_hatch_line_rings() { return grow_pool(hatch_line_rings); }
int grow_island_rings() { return grow_pool(island_rings); }
int grow_hatch_rings() { return grow_pool(hatch_rings); }
void free_hatch_line_rings() { free_records(hatch_line_rings); }
void free_island_rings() { free_records(island_rings); }
void free_hatch_rings() { free_records(hatch_rings); }

// Capacity + 1024 with the new handles zeroed, so unused entries never match a real handle.
int grow_handle_list() {
    if (handle_list.count < handle_list.capacity)
        return 1;
    long long target = static_cast<long long>(handle_list.capacity) + HANDLE_LIST_STEP;
    while (target <= handle_list.count)
        target += HANDLE_LIST_STEP;
    if (!buffers_resize(handle_list.items, target))
        return buffers_no_memory();
    std::memset(static_cast<void *>(handle_list.items + handle_list.capacity), 0,
                static_cast<size_t>(target - handle_list.capacity) * sizeof(entity_handle));
    handle_list.capacity = static_cast<int>(target);
    return 1;
}

void free_handle_list() { free_records(handle_list); }

// A fresh part-start array of exactly n parts, count 0.
int alloc_part_starts(int n) {
    free_records(part_starts);
    if (n <= 0)
        return n == 0 ? 1 : 0;
    return grow_exact(part_starts, n);
}

int grow_part_starts(int n) { return grow_exact(part_starts, n); }
void free_part_starts() { free_records(part_starts); }

int grow_block_parts(int n) { return grow_exact(block_parts, n); }
void free_block_parts() { free_records(block_parts); }

// A fresh index list of exactly n ints, count 0.
int alloc_index_list(int n) {
    free_records(index_list);
    if (n <= 0)
        return n == 0 ? 1 : 0;
    return grow_exact(index_list, n);
}

void free_index_list() { free_records(index_list); }

int grow_mesh_vertices() { return grow_pool(mesh_vertex); }
int grow_polyface_faces() { return grow_pool(polyface_faces); }
void free_mesh_vertices() { free_records(mesh_vertex); }
void free_polyface_faces() { free_records(polyface_faces); }

int grow_text_boxes() { return grow_by_count(text_boxes); }
void free_text_boxes() { free_records(text_boxes); }

/*
** Kept lines.
*/

// Grows the slots when count >= capacity (count + 1 slots are needed, not count), then makes slot count a
// zeroed polyline of n points. shapelib builds it, so every field of its object (the measure flags of newer
// versions included) is set as its writer expects.
int new_memory_polyline(int n) {
    memory_polyline_store &store = memory_polyline;
    if (n < 0)
        return 0;
    if (store.count >= store.capacity) {
        long long target = point_store_target(store.count, store.capacity);
        if (target <= store.count)
            target = static_cast<long long>(store.count) + POINT_STORE_MARGIN;
        if (!buffers_resize(store.lines, target))
            return buffers_no_memory();
        std::memset(static_cast<void *>(store.lines + store.capacity), 0,
                    static_cast<size_t>(target - store.capacity) * sizeof(SHPObject *));
        store.capacity = static_cast<int>(target);
    }
    SHPObject *&slot = store.lines[store.count];
    if (slot) { // a record made before and never counted
        SHPDestroyObject(slot);
        slot = nullptr;
    }
    const int part_start = 0;
    SHPObject *line = SHPCreateObject(SHPT_ARCZ, -1, 1, &part_start, nullptr, n, nullptr, nullptr, nullptr, nullptr);
    if (!line)
        return buffers_no_memory();
    if (!line->panPartStart || !line->panPartType || (n > 0 && (!line->padfX || !line->padfY || !line->padfZ))) {
        SHPDestroyObject(line);
        return buffers_no_memory();
    }
    slot = line;
    return 1;
}

void free_memory_polylines() {
    memory_polyline_store &store = memory_polyline;
    for (int i = 0; i < store.capacity; i++)
        if (store.lines[i])
            SHPDestroyObject(store.lines[i]);
    buffers_release(store.lines);
    store.count = 0;
    store.capacity = 0;
}

/*
** List heads.
*/

// The two arrays of a match list and of a value list, for the shared code below.
static int *&list_first(match_list &list) { return list.indices; }
static point3d *&list_second(match_list &list) { return list.points; }
static int *&list_first(value_list &list) { return list.tags; }
static value_text *&list_second(value_list &list) { return list.texts; }

// Frees every head of lists with its two arrays; count 0.
template <typename L>
static void free_lists(L *&lists, int &count) {
    for (int i = 0; i < count; i++) {
        buffers_release(list_first(lists[i]));
        buffers_release(list_second(lists[i]));
    }
    buffers_release(lists);
    count = 0;
}

// n heads, each with count 0 and both arrays of c elements. All or nothing.
template <typename L>
static int new_lists(L *&lists, int &count, int n, int c) {
    free_lists(lists, count);
    if (n < 0 || c < 0)
        return 0;
    if (n == 0)
        return 1;
    if (!buffers_resize(lists, n))
        return buffers_no_memory();
    std::memset(static_cast<void *>(lists), 0, static_cast<size_t>(n) * sizeof(L));
    count = n; // from here on free_lists releases whatever was made
    for (int i = 0; i < n; i++) {
        if (c > 0 && (!buffers_resize(list_first(lists[i]), c) || !buffers_resize(list_second(lists[i]), c))) {
            free_lists(lists, count);
            return buffers_no_memory();
        }
        lists[i].capacity = c;
    }
    return 1;
}

// One more element in both arrays of a full list; capacity changes only when both grew.
template <typename L>
static int grow_list(L *lists, int count, int index) {
    if (index < 0 || index >= count)
        return 0;
    L &list = lists[index];
    if (list.count < list.capacity)
        return 1;
    long long target = static_cast<long long>(list.capacity) + 1;
    if (!buffers_resize(list_first(list), target) || !buffers_resize(list_second(list), target))
        return buffers_no_memory();
    list.capacity = static_cast<int>(target);
    return 1;
}

int new_match_lists(int n, int c) { return new_lists(match_lists, match_list_count, n, c); }
int new_value_lists(int n, int c) { return new_lists(value_lists, value_list_count, n, c); }
int grow_match_list(int index) { return grow_list(match_lists, match_list_count, index); }
int grow_value_list(int index) { return grow_list(value_lists, value_list_count, index); }
void free_match_lists(int) { free_lists(match_lists, match_list_count); }
void free_value_lists(int) { free_lists(value_lists, value_list_count); }


/*
** Reset.
*/

void buffers_reset() {
    buffers_realloc_hook = buffers_default_realloc;
    free_vertex_buffer();
    free_block_point_store();
    free_hatch_point_store();
    free_island_point_store();
    free_part_arrays();
    free_scratch_xyz();
    free_hatch_line_rings();
    free_island_rings();
    free_hatch_rings();
    free_mesh_vertices();
    free_polyface_faces();
    free_handle_list();
    free_part_starts();
    free_block_parts();
    free_index_list();
    free_text_boxes();
    free_memory_polylines();
    free_match_lists(match_list_count);
    free_value_lists(value_list_count);
    vertex_base = 0;
    block_base_point = {0.0, 0.0, 0.0};
    buffers_last_error = 0;
}
