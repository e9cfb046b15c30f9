// dwgkit tables: the drawing's layer, linetype, text style, application, block and dimension style records,
// with their name and handle indices, and the table operations of the API (count, rewind, next, find).
#include "dwgkit/dwgkit_internal.h"

// ---------------------------------------------------------------------------------------------------------
// Name and handle indices (open addressing over record indices, -1 for an empty slot)
// ---------------------------------------------------------------------------------------------------------

template <typename R>
static int find_name(const kit_table<R>& table, const char* name)
{
    // The index keeps record numbers, not pointers, so it stays valid when the record buffer moves
    // while growing.
    const kit_buf<int>& slots = table.names.slots;
    // An index without slots has to be caught here, because size - 1 would wrap around and give a
    // useless mask.
    if (slots.size == 0 || !name) return -1;
    // The mask replaces a modulo and works only because insert_name keeps the slot count a power
    // of two: 16, 32, 64 and so on.
    std::size_t mask = slots.size - 1;
    for (std::size_t i = kit_hash_nocase(name) & mask;; i = (i + 1) & mask) {
        int record = slots[i];
        // An empty slot ends the search, since place_name would have put the name there at the
        // latest. The loop has no other exit for an unknown name, so the index must never become
        // full.
        if (record < 0) return -1;
        if (kit_equal_nocase(table.records[std::size_t(record)].name, name)) return record;
    }
}

// Puts record into its slot unless a record of the same name is there already (the first one stays found).
template <typename R>
static void place_name(kit_table<R>& table, int record)
{
    // The slots must be allocated and have a free one before the call; insert_name sees to both.
    kit_buf<int>& slots = table.names.slots;
    const char* name = table.records[std::size_t(record)].name;
    if (find_name(table, name) >= 0) return;
    std::size_t mask = slots.size - 1;
    std::size_t i = kit_hash_nocase(name) & mask;
    while (slots[i] >= 0) i = (i + 1) & mask;
    slots[i] = record;
    // Only names that took a slot are counted. A duplicate name leaves through the return above
    // and adds nothing to the load.
    table.names.used++;
}

// Adds the name of record (the last one of the table) to the name index, growing it when half full.
template <typename R>
static bool insert_name(kit_table<R>& table, int record)
{
    kit_buf<int>& slots = table.names.slots;
    // Counts the new name before it is placed. With 16 slots the eighth name still fits (8 * 2 =
    // 16), while a further one gives 18 and doubles the index to 32.
    if ((table.names.used + 1) * 2 > slots.size) {
        std::size_t size = slots.size ? slots.size * 2 : 16;
        // The old slots can be dropped before the new ones exist because the index is rebuilt from
        // the records, not copied. Positions depend on the mask, so a copy would not be searchable
        // anyway.
        slots.release();
        if (!slots.resize(size)) return false;
        for (std::size_t i = 0; i < size; ++i) slots[i] = -1;
        table.names.used = 0;
        // Goes through the records in ascending order, so that among equal names the lowest record
        // takes the slot again, as before the rebuild. The new record is left to the call below.
        for (int r = 0; r < record; ++r) place_name(table, r);
    }
    place_name(table, record);
    return true;
}

// Appends a copy of the record and returns its index, or -1 when the table is at its limit or
// memory runs out. The handle index is not touched here; find_handle notices the new record by the
// changed count.
template <typename R>
static int add_record(kit_table<R>& table, const R* record)
{
    // Record numbers are stored as int with negative values meaning "empty" or "not found", so the
    // count must stay within the positive int range.
    if (table.records.size >= 0x7FFFFFF0) return -1;
    if (!table.records.push(*record)) return -1;
    int index = int(table.records.size - 1);
    if (!insert_name(table, index)) {
        // Takes the record back off the end, so that a failed add does not show up in the count or
        // in a walk over the table.
        table.records.size--;
        return -1;
    }
    return index;
}

// Multiplying spreads the handle over the upper bits, and the shift brings these down to where the
// mask picks them. Without the shift, handles that agree in their low bits would all fall into the
// same slot.
static std::size_t handle_hash(std::uint64_t h) { return std::size_t((h * 0x9E3779B97F4A7C15ull) >> 20); }

// The record with that handle. The handle index is built on the first search after the table changed.
template <typename R>
static int find_handle(kit_table<R>& table, const dwgkit_handle* handle)
{
    if (!handle || dwgkit_handle_is_null(handle)) return -1;
    // Repeated searches for one handle are answered without hashing. The range test is needed
    // because last_found is not reset when the table is emptied, and the comparison of the bytes
    // rejects a position that now holds another record.
    if (table.last_found < table.records.size &&
        std::memcmp(table.records[table.last_found].handle.bytes, handle->bytes, 8) == 0)
        return int(table.last_found);
    kit_buf<int>& slots = table.handle_slots;
    // handle_count is the number of records the index was built from. Only the count is compared,
    // so the handle of a record must not change once it has been indexed.
    if (table.handle_count != table.records.size) {
        // Picks a power of two of at least twice the record count plus two, so the probing below
        // always meets an empty slot. Ten records ask for 22 and get 32 slots.
        std::size_t size = 16;
        while (size < table.records.size * 2 + 2) size *= 2;
        slots.release();
        if (!slots.resize(size)) {
            // Without memory for the index the records are searched one by one. handle_count stays
            // as it was, so the next search on the same records tries to build the index again.
            for (std::size_t i = 0; i < table.records.size; ++i)
                if (dwgkit_handle_equal(&table.records[i].handle, handle)) return int(i);
            return -1;
        }
        for (std::size_t i = 0; i < size; ++i) slots[i] = -1;
        for (std::size_t r = 0; r < table.records.size; ++r) {
            std::uint64_t h = dwgkit_handle_to_u64(&table.records[r].handle);
            std::size_t i = handle_hash(h) & (size - 1);
            while (slots[i] >= 0) {
                // Stops at a slot that already holds the same handle, so the first record with a
                // handle is the one found, as in the search one by one.
                if (dwgkit_handle_to_u64(&table.records[std::size_t(slots[i])].handle) == h) break;
                i = (i + 1) & (size - 1);
            }
            // The loop ends either at an empty slot or at a duplicate; only the empty one may be
            // filled.
            if (slots[i] < 0) slots[i] = int(r);
        }
        table.handle_count = table.records.size;
    }
    std::uint64_t h = dwgkit_handle_to_u64(handle);
    std::size_t mask = slots.size - 1;
    for (std::size_t i = handle_hash(h) & mask;; i = (i + 1) & mask) {
        int record = slots[i];
        if (record < 0) return -1;
        if (dwgkit_handle_to_u64(&table.records[std::size_t(record)].handle) == h) {
            table.last_found = std::size_t(record);
            return record;
        }
    }
}

// The index functions return a position in the records of the table, or -1 if the name is null or
// unknown.
int kit_layer_index(dwgkit_drawing* d, const char* name) { return find_name(d->layers, name); }
int kit_block_by_handle(dwgkit_drawing* d, const dwgkit_handle* handle) { return find_handle(d->blocks, handle); }
int kit_ltype_index(dwgkit_drawing* d, const char* name) { return find_name(d->ltypes, name); }
int kit_style_index(dwgkit_drawing* d, const char* name) { return find_name(d->styles, name); }
int kit_appid_index(dwgkit_drawing* d, const char* name) { return find_name(d->appids, name); }
int kit_block_index(dwgkit_drawing* d, const char* name) { return find_name(d->blocks, name); }
int kit_dimstyle_index(dwgkit_drawing* d, const char* name) { return find_name(d->dimstyles, name); }
// The add functions return the index of the new record, or -1 on failure. A name already present
// is not refused: the record is added, but a search by name keeps giving the earlier one.
int kit_add_layer(dwgkit_drawing* d, const dwgkit_layer_rec* r) { return add_record(d->layers, r); }
int kit_add_ltype(dwgkit_drawing* d, const dwgkit_ltype_rec* r) { return add_record(d->ltypes, r); }
int kit_add_style(dwgkit_drawing* d, const dwgkit_style_rec* r)
{
    // style_xdata is kept as long as the style records, so one index serves both.
    int index = add_record(d->styles, r);
    if (index >= 0 && !d->style_xdata.resize(d->styles.records.size)) {
        d->styles.records.size--;
        return -1;
    }
    return index;
}
int kit_add_appid(dwgkit_drawing* d, const dwgkit_appid_rec* r) { return add_record(d->appids, r); }
int kit_add_block(dwgkit_drawing* d, const dwgkit_block_rec* r)
{
    int index = add_record(d->blocks, r);
    if (index >= 0) {
        // Each block gets an entry in spans at its own index, starting as a pair of -1.
        if (!d->spans.push({-1, -1})) {
            d->blocks.records.size--;
            return -1;
        }
    }
    return index;
}
int kit_add_dimstyle(dwgkit_drawing* d, const dwgkit_table_common* r) { return add_record(d->dimstyles, r); }

template <typename R>
static void free_table(kit_table<R>& table)
{
    table.records.release();
    table.names.slots.release();
    // The counters have to go back to zero with the buffers. If handle_count were kept, a table
    // refilled to the same number of records would pass for indexed.
    table.names.used = 0;
    table.handle_slots.release();
    table.handle_count = 0;
    table.cursor = 0;
}

void kit_free_tables(dwgkit_drawing* d)
{
    free_table(d->layers);
    free_table(d->ltypes);
    free_table(d->styles);
    free_table(d->appids);
    free_table(d->blocks);
    free_table(d->dimstyles);
    // These run parallel to the tables by index. Left filled, spans would get the entries of new
    // blocks behind the old ones, and block indices would no longer match.
    d->spans.release();
    d->style_xdata.release();
    d->table_data.release();
}

// ---------------------------------------------------------------------------------------------------------
// The table operations of the API
// ---------------------------------------------------------------------------------------------------------

template <typename R>
static long table_count(dwgkit_drawing* d, kit_table<R> dwgkit_drawing::*table)
{
    // The table is passed as a member pointer, so the drawing can be checked for null before the
    // table is reached.
    if (!d) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    // Fits even a 32-bit long, as add_record stops below that limit.
    return long((d->*table).records.size);
}

// Each table has a single cursor, kept in the drawing, so two walks over the same table disturb
// each other. Searches do not move it.
template <typename R>
static void table_rewind(dwgkit_drawing* d, kit_table<R> dwgkit_drawing::*table)
{
    if (d) (d->*table).cursor = 0;
}

// Copies the record at the cursor and steps on, returning 1. At the end it returns 0 and leaves
// the caller's record untouched; records added during a walk are still reached.
template <typename R>
static int table_next(dwgkit_drawing* d, kit_table<R> dwgkit_drawing::*table, R* record)
{
    if (!d || !record) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    kit_table<R>& t = d->*table;
    if (t.cursor >= t.records.size) return 0;
    *record = t.records[t.cursor++];
    return 1;
}

// Returns 1 with a copy of the record, or 0 if nothing matches. A null handle counts as not found,
// while a null drawing or record is reported as an error.
template <typename R>
static int table_find_handle(dwgkit_drawing* d, kit_table<R> dwgkit_drawing::*table, const dwgkit_handle* handle,
                             R* record)
{
    if (!d || !record) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    int index = find_handle(d->*table, handle);
    if (index < 0) return 0;
    *record = (d->*table).records[std::size_t(index)];
    return 1;
}

// Follows the same return values as the search by handle; a null name gives 0. Case is ignored,
// and of several records with one name the first is copied.
template <typename R>
static int table_find_name(dwgkit_drawing* d, kit_table<R> dwgkit_drawing::*table, const char* name, R* record)
{
    if (!d || !record) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    int index = find_name(d->*table, name);
    if (index < 0) return 0;
    *record = (d->*table).records[std::size_t(index)];
    return 1;
}

long dwgkit_layer_count(dwgkit_drawing* d) { return table_count(d, &dwgkit_drawing::layers); }
void dwgkit_layer_rewind(dwgkit_drawing* d) { table_rewind(d, &dwgkit_drawing::layers); }
int dwgkit_layer_next(dwgkit_drawing* d, dwgkit_layer_rec* r) { return table_next(d, &dwgkit_drawing::layers, r); }
int dwgkit_layer_find_by_handle(dwgkit_drawing* d, const dwgkit_handle* h, dwgkit_layer_rec* r)
{
    return table_find_handle(d, &dwgkit_drawing::layers, h, r);
}
int dwgkit_layer_find_by_name(dwgkit_drawing* d, const char* name, dwgkit_layer_rec* r)
{
    return table_find_name(d, &dwgkit_drawing::layers, name, r);
}

long dwgkit_ltype_count(dwgkit_drawing* d) { return table_count(d, &dwgkit_drawing::ltypes); }
void dwgkit_ltype_rewind(dwgkit_drawing* d) { table_rewind(d, &dwgkit_drawing::ltypes); }
int dwgkit_ltype_next(dwgkit_drawing* d, dwgkit_ltype_rec* r) { return table_next(d, &dwgkit_drawing::ltypes, r); }
int dwgkit_ltype_find_by_handle(dwgkit_drawing* d, const dwgkit_handle* h, dwgkit_ltype_rec* r)
{
    return table_find_handle(d, &dwgkit_drawing::ltypes, h, r);
}
// Hands out only the handle, not the whole record, and therefore does not go through
// table_find_name.
int dwgkit_ltype_find_by_name(dwgkit_drawing* d, const char* name, dwgkit_handle* handle)
{
    if (!d || !handle) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    int index = find_name(d->ltypes, name);
    if (index < 0) return 0;
    *handle = d->ltypes.records[std::size_t(index)].handle;
    return 1;
}

long dwgkit_style_count(dwgkit_drawing* d) { return table_count(d, &dwgkit_drawing::styles); }
void dwgkit_style_rewind(dwgkit_drawing* d) { table_rewind(d, &dwgkit_drawing::styles); }
int dwgkit_style_next(dwgkit_drawing* d, dwgkit_style_rec* r) { return table_next(d, &dwgkit_drawing::styles, r); }
int dwgkit_style_find_by_handle(dwgkit_drawing* d, const dwgkit_handle* h, dwgkit_style_rec* r)
{
    return table_find_handle(d, &dwgkit_drawing::styles, h, r);
}

long dwgkit_appid_count(dwgkit_drawing* d) { return table_count(d, &dwgkit_drawing::appids); }
void dwgkit_appid_rewind(dwgkit_drawing* d) { table_rewind(d, &dwgkit_drawing::appids); }
int dwgkit_appid_next(dwgkit_drawing* d, dwgkit_appid_rec* r) { return table_next(d, &dwgkit_drawing::appids, r); }

long dwgkit_block_count(dwgkit_drawing* d) { return table_count(d, &dwgkit_drawing::blocks); }
void dwgkit_block_rewind(dwgkit_drawing* d) { table_rewind(d, &dwgkit_drawing::blocks); }
int dwgkit_block_next(dwgkit_drawing* d, dwgkit_block_rec* r) { return table_next(d, &dwgkit_drawing::blocks, r); }
int dwgkit_block_find_by_handle(dwgkit_drawing* d, const dwgkit_handle* h, dwgkit_block_rec* r)
{
    return table_find_handle(d, &dwgkit_drawing::blocks, h, r);
}
int dwgkit_block_find_by_name(dwgkit_drawing* d, const char* name, dwgkit_block_rec* r)
{
    return table_find_name(d, &dwgkit_drawing::blocks, name, r);
}
