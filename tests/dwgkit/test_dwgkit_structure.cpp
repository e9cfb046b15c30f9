// dwgkit structure: entity lists of blocks and spaces, the sub-entities of POLYLINE and INSERT, cursors and
// positioning by handle, handle repair, implicit table records, header variables, and broken files.
#include "dwgkit_test_util.h"
#include "dwgkit/dwgkit_internal.h"

#include <cmath>
#include <functional>
#include <set>

namespace {

// Each parameterised test describes a drawing to a dxf_builder, has open() turn it into a file
// that is read back, and compares what the dwgkit calls return with what was built. The bool
// parameter comes from the instantiation further down and picks the form: true for binary DXF,
// false for ASCII with CRLF line ends. A failure in one of the two runs alone therefore points at
// the reading of that form, and one in both at the code behind it.
class Structure : public DwgkitTest, public ::testing::WithParamInterface<bool> {
protected:
    // Opens the builder's drawing as ASCII or binary DXF by the test's parameter.
    drawing_ptr open(const dxf_builder& b) { return GetParam() ? open_binary(b) : open_ascii(b, "\r\n"); }
};

// Goes from the name to the block's record and from the record's handle to its list. An unknown
// name gives null, so a test that may miss the block has to check before it walks the list.
dwgkit_entity_list* block_list(dwgkit_drawing* d, const char* name)
{
    dwgkit_block_rec block;
    if (!dwgkit_block_find_by_name(d, name, &block)) return nullptr;
    return dwgkit_open_block_entities(d, &block.handle);
}

typedef std::vector<std::string> kinds;

TEST_P(Structure, BlockListsRunFromBlockToEndblkAndSpacesHoldOnlyEntities)
{
    // AC1009 is R12 and AC1015 is R2000. The same expectations run for both, so a caller need not
    // care which of the two a drawing came from.
    for (const char* version : {"AC1009", "AC1015"}) {
        SCOPED_TRACE(version);
        dxf_builder b(version);
        b.begin_block("DOOR", 5, 6, 0).line(0, 0, 0, 1, 0, 0).circle(0, 0, 0, 1).end_block();
        b.line(0, 0, 0, 1, 1, 0).insert("DOOR", 10, 10, 0);
        drawing_ptr d = open(b);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        EXPECT_EQ(kinds_of(model_list(d.get())), (kinds{"LINE", "INSERT"}));
        dwgkit_entity_list* door = block_list(d.get(), "door"); // names are found without regard to case
        ASSERT_NE(door, nullptr);
        std::vector<current_entity> entities = read_all(door);
        // This is the second walk of the same list, after read_all. It must give all four entities
        // again, so a finished walk may not leave the list at its end for the next helper.
        EXPECT_EQ(kinds_of(door), (kinds{"BLOCK", "LINE", "CIRCLE", "ENDBLK"}));
        EXPECT_EQ(entities.front().body.block.base.x, 5);
        EXPECT_STREQ(entities.front().body.block.name, "DOOR");
        dwgkit_block_rec rec;
        ASSERT_EQ(dwgkit_block_find_by_name(d.get(), "DOOR", &rec), 1);
        // The count takes in BLOCK and ENDBLK: those two plus LINE and CIRCLE make 4.
        EXPECT_EQ(rec.entity_count, 4);
        // Index 1 is the LINE, the first entity after BLOCK. Its owner has to be the block's
        // record, not the BLOCK entity at index 0.
        EXPECT_TRUE(dwgkit_handle_equal(&entities[1].header.owner_handle, &rec.handle));
        // The INSERT names the block by its record's handle.
        current_entity insert = read_all(model_list(d.get()))[1];
        EXPECT_TRUE(dwgkit_handle_equal(&insert.body.insert.f.block_handle, &rec.handle));
        // Unknown blocks have no list.
        dwgkit_handle unknown;
        dwgkit_handle_from_u64(0xFFFFFF, &unknown);
        EXPECT_EQ(dwgkit_open_block_entities(d.get(), &unknown), nullptr);
    }
}

TEST_P(Structure, SubEntitiesFollowTheirParentAndMissingEndsAreMade)
{
    // One layout of sub-entities. The build function adds it to a fresh builder, and the model
    // field lists what a walk has to give, made SEQENDs included.
    struct structure_case {
        const char* name;
        std::function<void(dxf_builder&)> build;
        kinds model;                  // kinds of model space, in order
    };
    const structure_case cases[] = {
        {"polyline with its seqend",
         [](dxf_builder& b) { b.polyline2d({{0, 0, 0}, {1, 0, 0}}, false).line(0, 0, 0, 1, 1, 1); },
         {"POLYLINE", "VERTEX", "VERTEX", "SEQEND", "LINE"}},
        {"polyline without seqend before a line",
         [](dxf_builder& b) {
             // Group 66 announces that vertices follow, but no SEQEND closes them. The LINE is
             // what ends the run, so the made SEQEND has to come before it and not at the end of
             // the list.
             b.entity("POLYLINE", "P").g(66, 1).g(70, 0).entity("VERTEX", "P").point(10, 1, 2, 0);
             b.line(0, 0, 0, 1, 1, 1);
         },
         {"POLYLINE", "VERTEX", "SEQEND", "LINE"}},
        {"polyline without seqend at the end of the section",
         [](dxf_builder& b) { b.entity("POLYLINE").g(66, 1).entity("VERTEX").point(10, 1, 2, 0); },
         {"POLYLINE", "VERTEX", "SEQEND"}},
        {"insert with attribs and seqend",
         [](dxf_builder& b) {
             // The block's own BLOCK and ENDBLK belong to the list of B, so they do not appear
             // among the expected kinds of model space.
             b.begin_block("B", 0, 0, 0).end_block();
             b.insert("B", 0, 0, 0, {{"A", "1"}, {"B", "2"}}).point_entity(1, 1, 1);
         },
         {"INSERT", "ATTRIB", "ATTRIB", "SEQEND", "POINT"}},
        {"insert with attribs but no seqend",
         [](dxf_builder& b) {
             b.begin_block("B", 0, 0, 0).end_block();
             // The ATTRIB run is ended by the POINT, in the same way as a VERTEX run is ended by a
             // LINE.
             b.entity("INSERT").g(66, 1).g(2, "B").entity("ATTRIB").g(2, "T").g(1, "v").point_entity(1, 1, 1);
         },
         {"INSERT", "ATTRIB", "SEQEND", "POINT"}},
        {"insert without attribs needs no seqend",
         [](dxf_builder& b) { b.insert("B", 0, 0, 0).point_entity(1, 1, 1); }, {"INSERT", "POINT"}},
        {"unknown kinds stay in the list",
         [](dxf_builder& b) { b.entity("MULTILEADER").g(10, 1.0).entity("MESH").line(0, 0, 0, 1, 1, 1); },
         {"MULTILEADER", "MESH", "LINE"}},
    };
    for (const structure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case keeps the entities and blocks of one case out of the next.
        dxf_builder b("AC1015");
        c.build(b);
        drawing_ptr d = open(b);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        EXPECT_EQ(kinds_of(model_list(d.get())), c.model);
    }
}

TEST_P(Structure, MadeSeqendCarriesItsPolylinesProperties)
{
    dxf_builder b("AC1015");
    b.add_layer("P", 4);
    // Colour 3 stands on the POLYLINE alone, not on its VERTEX. The colour found on the SEQEND
    // must therefore come from the parent and not from the entity just before it.
    b.entity("POLYLINE", "P").g(66, 1).g(62, 3).entity("VERTEX", "P").point(10, 1, 2, 0).line(0, 0, 0, 1, 1, 1);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    std::vector<current_entity> e = read_all(model_list(d.get()));
    // The four are POLYLINE, VERTEX, made SEQEND and LINE, so index 2 below is the SEQEND and
    // index 0 its parent.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].header.enttype, DWGKIT_SEQEND);
    // The synthetic flag is how a caller tells an entity the reader made from one that stood in
    // the file.
    EXPECT_TRUE(e[2].header.flags & DWGKIT_FLAG_SYNTHETIC);
    EXPECT_TRUE(dwgkit_handle_equal(&e[2].header.layer_handle, &e[0].header.layer_handle));
    EXPECT_EQ(e[2].header.colour, 3);
    // Layer and colour are copied from the parent but the handle is not: with a shared handle, a
    // lookup could not tell the SEQEND from its POLYLINE.
    EXPECT_FALSE(dwgkit_handle_equal(&e[2].header.handle, &e[0].header.handle));
    EXPECT_FALSE(dwgkit_handle_is_null(&e[2].header.handle));
    // A block whose ENDBLK is missing gets one.
    dxf_builder broken("AC1015");
    // X is cut off by the BLOCK of Y, and Y by the end of the blocks, so both ways of losing an
    // ENDBLK are covered.
    broken.begin_block("X", 0, 0, 0).line(0, 0, 0, 1, 0, 0);
    broken.begin_block("Y", 0, 0, 0).line(0, 0, 0, 1, 0, 0); // neither block ends
    // Cleared by hand, because end_block() is left out here on purpose: the missing ENDBLK is what
    // the test is about.
    broken.in_block = false;
    drawing_ptr d2 = open(broken);
    ASSERT_TRUE(d2) << dwgkit_last_error_detail();
    EXPECT_EQ(kinds_of(block_list(d2.get(), "X")), (kinds{"BLOCK", "LINE", "ENDBLK"}));
    EXPECT_EQ(kinds_of(block_list(d2.get(), "Y")), (kinds{"BLOCK", "LINE", "ENDBLK"}));
}

TEST_P(Structure, ListsKeepTheirOwnCursorsAndPositionByHandle)
{
    dxf_builder b("AC1015");
    b.begin_block("B", 0, 0, 0).line(0, 0, 0, 1, 0, 0).line(0, 0, 0, 2, 0, 0).end_block();
    b.line(0, 0, 0, 10, 0, 0);
    // The builder remembers just the latest handle, so it has to be taken before the next entity
    // is added. This one belongs to a model-space LINE and is looked up through the wrong list at
    // the end of the test.
    unsigned long first = b.last_handle();
    b.insert("B", 0, 0, 0);
    unsigned long insert = b.last_handle();
    b.line(0, 0, 0, 30, 0, 0);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    dwgkit_entity_list* model = model_list(d.get());
    dwgkit_entity_list* block = block_list(d.get(), "B");
    // One buffer serves all the reads below. Each read overwrites it, so its values have to be
    // checked before the next call.
    auto e = std::make_unique<current_entity>();
    dwgkit_rewind_entities(model);
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1);
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1);
    EXPECT_EQ(e->header.enttype, DWGKIT_INSERT);
    // Walk the block meanwhile; the model-space cursor stays where it was.
    EXPECT_EQ(kinds_of(block), (kinds{"BLOCK", "LINE", "LINE", "ENDBLK"}));
    // Model space holds LINE, INSERT, LINE. Two were read before the block was walked, so the
    // third must come now. With a cursor shared between lists this read would go wrong.
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1);
    EXPECT_EQ(e->body.line.end.x, 30);
    EXPECT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 0);
    // Back on the INSERT by its handle: current again, and the walk goes on after it.
    dwgkit_handle h;
    dwgkit_handle_from_u64(insert, &h);
    ASSERT_EQ(dwgkit_get_entity_by_handle(model, &h, &e->header, &e->body), 1);
    EXPECT_EQ(e->header.enttype, DWGKIT_INSERT);
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1);
    EXPECT_EQ(e->body.line.end.x, 30);
    // Moving the cursor alone puts it where the read by handle does.
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 0);
    ASSERT_EQ(dwgkit_seek_past_entity(model, &h), 1);
    ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1);
    EXPECT_EQ(e->body.line.end.x, 30);
    dwgkit_handle unknown;
    dwgkit_handle_from_u64(0xABCDEF, &unknown);
    EXPECT_EQ(dwgkit_seek_past_entity(model, &unknown), 0);
    // The seek returns 0, as a walk does at its end, so the error code is what names the reason.
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_NOT_FOUND);
    // The same list object each time a block is opened.
    EXPECT_EQ(model_list(d.get()), model);
    // An entity of another list is not found through this one.
    dwgkit_handle_from_u64(first, &h);
    // The handle exists in the drawing, but in model space. The lookup is bound to the list it is
    // given, and so has to fail here.
    EXPECT_EQ(dwgkit_get_entity_by_handle(block, &h, &e->header, &e->body), 0);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_NOT_FOUND);
}

TEST_P(Structure, DrawingsWithoutHandlesGetUniqueHandlesAndSpaces)
{
    dxf_builder b("AC1009");
    // Set before the first entity, so that the whole drawing goes out without handles.
    b.handles = false;
    b.begin_block("B", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
    b.line(0, 0, 0, 1, 0, 0).polyline2d({{0, 0, 0}, {1, 1, 0}}, false).insert("B", 0, 0, 0);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    dwgkit_header_vars h;
    dwgkit_get_header(d.get(), &h);
    // The header tells what the file had, not what the reader added: it stays 0 although the
    // entities below all have handles.
    EXPECT_EQ(h.has_handles, 0);
    std::set<std::string> seen;
    std::vector<current_entity> model = read_all(model_list(d.get()));
    // One LINE, then POLYLINE, two VERTEX and SEQEND, then the INSERT make 6.
    ASSERT_EQ(model.size(), 6u);
    for (const current_entity& e : model) {
        EXPECT_FALSE(dwgkit_handle_is_null(&e.header.handle));
        // insert() returns false in its second part when the value is already in the set, so a
        // handle given twice fails here.
        EXPECT_TRUE(seen.insert(hex_of(e.header.handle)).second);
    }
    // Blocks and spaces have handles of their own too, and every entity is found by its handle.
    dwgkit_block_rec rec;
    // The block records go into the same set as the entities, so a record that shares its handle
    // with a model-space entity fails too.
    dwgkit_block_rewind(d.get());
    while (dwgkit_block_next(d.get(), &rec)) EXPECT_TRUE(seen.insert(hex_of(rec.handle)).second) << rec.name;
    auto e = std::make_unique<current_entity>();
    // Index 3 is the second VERTEX. Sub-entities are found by handle through the list of their
    // space, just as the entities that stand by themselves are.
    ASSERT_EQ(dwgkit_get_entity_by_handle(model_list(d.get()), &model[3].header.handle, &e->header, &e->body), 1);
    EXPECT_EQ(e->header.enttype, DWGKIT_VERTEX);
}

TEST_P(Structure, DuplicateAndMissingHandlesAreRepaired)
{
    dxf_builder b("AC1015");
    b.handles = false; // the entities below carry only the handles the test gives them
    b.line(0, 0, 0, 1, 0, 0).g(5, "ABC");
    // The same handle as the LINE before. The first in the file keeps it, so references to ABC go
    // on meaning that one, and this LINE gets a new handle.
    b.line(0, 0, 0, 2, 0, 0).g(5, "ABC");
    b.entity("POINT").point(10, 1, 1, 0); // a POINT without a handle
    drawing_ptr d = open(b);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    std::vector<current_entity> e = read_all(model_list(d.get()));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(hex_of(e[0].header.handle), "ABC");
    EXPECT_NE(hex_of(e[1].header.handle), "ABC");
    EXPECT_FALSE(dwgkit_handle_is_null(&e[2].header.handle));
    dwgkit_header_vars h;
    dwgkit_get_header(d.get(), &h);
    // The second ABC and the POINT without a handle make two repairs. The test asks for at least
    // that many, not for exactly two.
    EXPECT_GE(h.repaired_handles, 2);
    // The seed is the next handle to hand out. It has to lie above the handles the repair made, or
    // a new entity could be given one already in use.
    EXPECT_GT(dwgkit_handle_to_u64(&h.handseed), dwgkit_handle_to_u64(&e[1].header.handle));
    auto found = std::make_unique<current_entity>();
    // Finds the second LINE by its new handle. The end at x = 2 proves that the index was built
    // with the repaired handle and does not lead back to the first LINE.
    ASSERT_EQ(dwgkit_get_entity_by_handle(model_list(d.get()), &e[1].header.handle, &found->header, &found->body), 1);
    EXPECT_EQ(found->body.line.end.x, 2);
}

TEST_P(Structure, NamesInUseWithoutRecordsGetRecords)
{
    dxf_builder b("AC1015");
    // Neither the layer nor the linetype in group 6 has been added to a table. The reader has to
    // make a record for each, so that the handles in the entity's header lead somewhere.
    b.line(0, 0, 0, 1, 0, 0, "UNDEFINED").g(6, "NOSUCHTYPE");
    b.xdata("NOTREGISTERED").g(1000, "x");
    b.auto_appid = false;
    b.line(0, 0, 0, 1, 0, 0).xdata("ALSO_MISSING").g(1070, 3);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    dwgkit_layer_rec layer;
    ASSERT_EQ(dwgkit_layer_find_by_name(d.get(), "UNDEFINED", &layer), 1);
    // Marks a record made from a name in use, so that callers can tell it from one the file
    // defines. Such a layer gets colour 7.
    EXPECT_EQ(layer.implicit, 1);
    EXPECT_EQ(layer.colour, 7);
    current_entity e = first_model_entity(d.get());
    EXPECT_TRUE(dwgkit_handle_equal(&e.header.layer_handle, &layer.handle));
    dwgkit_ltype_rec ltype;
    // Looked up by the handle in the entity's header and then compared by name, which checks both
    // the made record and the entity's link to it.
    ASSERT_EQ(dwgkit_ltype_find_by_handle(d.get(), &e.header.ltype_handle, &ltype), 1);
    EXPECT_STREQ(ltype.name, "NOSUCHTYPE");
    dwgkit_handle handle;
    // The test adds none of these three, yet entities may refer to them, so they have to be found
    // in any case.
    for (const char* name : {"BYLAYER", "BYBLOCK", "CONTINUOUS"}) EXPECT_EQ(dwgkit_ltype_find_by_name(d.get(), name, &handle), 1);
    std::set<std::string> apps;
    dwgkit_appid_rec app;
    dwgkit_appid_rewind(d.get());
    while (dwgkit_appid_next(d.get(), &app)) apps.insert(app.name);
    EXPECT_EQ(apps, (std::set<std::string>{"ACAD", "NOTREGISTERED", "ALSO_MISSING"}));
    // The set above would hide a name recorded twice. Three different names and a count of 3
    // together show that there is one record for each.
    EXPECT_EQ(dwgkit_appid_count(d.get()), 3);
}

TEST_P(Structure, PaperSpaceEntitiesAreInThePaperSpaceList)
{
    dxf_builder b("AC1015");
    // Group 67 with the value 1 puts the CIRCLE in paper space. It stands between two model-space
    // entities, so the reader has to sort entity by entity and still keep the order of the rest.
    b.line(0, 0, 0, 1, 0, 0).entity("CIRCLE").g(67, 1).point(10, 0, 0, 0).g(40, 1.0).point_entity(0, 0, 0);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    EXPECT_EQ(kinds_of(model_list(d.get())), (kinds{"LINE", "POINT"}));
    dwgkit_handle paper;
    ASSERT_EQ(dwgkit_get_space_block_handle(d.get(), 0, &paper), 1);
    // A space's list holds the CIRCLE alone, with no BLOCK or ENDBLK around it, unlike the list of
    // a named block.
    EXPECT_EQ(kinds_of(dwgkit_open_block_entities(d.get(), &paper)), (kinds{"CIRCLE"}));
}

TEST_P(Structure, HeaderVariablesAndTables)
{
    dxf_builder b("AC1015");
    b.header_point("$EXTMIN", -1, -2, 0).header_point("$EXTMAX", 10, 20, 0).header_var("$ANGBASE", 50, 0.5);
    b.header_var("$ANGDIR", 70, 1).header_point("$UCSXDIR", 0, 1, 0).header_var("$INSUNITS", 70, 6);
    // In DXF a negative layer colour means that the layer is switched off, and flag 1 that it is
    // frozen. The reader has to hand on the sign and not the plain colour 3, or the off state is
    // lost.
    b.add_layer("OFF", -3, "CONTINUOUS", 1);
    b.add_style("ROMANS", "romans.shx", "bigfont.shx", 2.5, 0);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    dwgkit_header_vars h;
    ASSERT_EQ(dwgkit_get_header(d.get(), &h), 1);
    EXPECT_STREQ(h.acadver, "AC1015");
    // Derived from the version string: AC1015 gives 2000, the release, so that callers can compare
    // versions as numbers.
    EXPECT_EQ(h.version_number, 2000);
    EXPECT_EQ(h.extmin.y, -2);
    EXPECT_EQ(h.extmax.x, 10);
    EXPECT_EQ(h.angbase, 0.5);
    EXPECT_EQ(h.angdir, 1);
    EXPECT_EQ(h.ucsxdir.y, 1);
    EXPECT_EQ(h.insunits, 6);
    EXPECT_STREQ(h.dwgcodepage, "ANSI_1252");
    EXPECT_EQ(h.is_binary, GetParam() ? 1 : 0);
    dwgkit_layer_rec layer;
    ASSERT_EQ(dwgkit_layer_find_by_name(d.get(), "OFF", &layer), 1);
    EXPECT_EQ(layer.colour, -3);
    EXPECT_EQ(layer.flags, 1);
    // OFF and one layer that is there without the test adding it.
    EXPECT_EQ(dwgkit_layer_count(d.get()), 2);
    dwgkit_style_rec style;
    dwgkit_style_rewind(d.get());
    ASSERT_EQ(dwgkit_style_next(d.get(), &style), 1);
    // The records come in table order: STANDARD, which the test does not add, then ROMANS, then
    // the end.
    EXPECT_STREQ(style.name, "STANDARD");
    ASSERT_EQ(dwgkit_style_next(d.get(), &style), 1);
    EXPECT_STREQ(style.font_file, "romans.shx");
    EXPECT_STREQ(style.bigfont_file, "bigfont.shx");
    EXPECT_EQ(style.fixed_height, 2.5);
    EXPECT_EQ(dwgkit_style_next(d.get(), &style), 0);
}

// The generator names the two runs ascii and binary in place of the numbers 0 and 1. GoogleTest
// wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AsciiAndBinary, Structure, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "binary" : "ascii"; });

// ---------------------------------------------------------------------------------------------------------
// Broken and foreign files
// ---------------------------------------------------------------------------------------------------------

class BrokenFiles : public DwgkitTest {};

TEST_F(BrokenFiles, EachGivesItsErrorAndNoDrawing)
{
    dxf_builder good("AC1015");
    // One good drawing gives both forms, and the truncated cases are cut from its end. Shortening
    // what is built here moves the place where those cuts fall.
    good.line(0, 0, 0, 1, 1, 1).text(0, 0, 0, 1, "t");
    std::string ascii = good.ascii();
    std::string binary = good.binary();
    struct broken_case {
        const char* name;
        std::string bytes;
        short error;
    };
    // The DWG cases pass a length of 12 to std::string because a plain C string would stop at the
    // first zero byte: six characters of version and six zeros, then 100 bytes of filler. The last
    // case holds one text value of 65 << 20, that is 68,157,440 bytes, to go past the largest
    // window the reader will grow to.
    const broken_case cases[] = {
        {"truncated inside ENTITIES", ascii.substr(0, ascii.size() - 40), DWGKIT_ERR_TRUNCATED},
        {"truncated binary", binary.substr(0, binary.size() - 30), DWGKIT_ERR_TRUNCATED},
        {"ends after a group code", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10", DWGKIT_ERR_TRUNCATED},
        {"bad group code", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\nxx\n1.0\n  0\nENDSEC\n", DWGKIT_ERR_BAD_GROUP_CODE},
        {"DWG magic of a version not read", std::string("AC1.40\0\0\0\0\0\0", 12) + std::string(100, 'x'),
         DWGKIT_ERR_DWG_UNSUPPORTED},
        {"DWG of R12 with its sections outside the file", std::string("AC1009\0\0\0\0\0\0", 12) + std::string(100, 'x'),
         DWGKIT_ERR_BAD_STRUCTURE},
        {"DWG of R2000 without its file header", std::string("AC1015\0\0\0\0\0\0", 12) + std::string(100, 'x'),
         DWGKIT_ERR_BAD_STRUCTURE},
        {"text file", "Hello, this is not a drawing\n", DWGKIT_ERR_NOT_DRAWING},
        {"entity outside a section", "  0\nLINE\n  8\n0\n  0\nEOF\n", DWGKIT_ERR_BAD_STRUCTURE},
        {"group longer than the largest window",
         "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\n" + std::string(65 << 20, 'a') + "\n", DWGKIT_ERR_LIMIT},
    };
    for (const broken_case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing_ptr d = open_bytes(c.bytes);
        EXPECT_FALSE(d);
        EXPECT_EQ(dwgkit_last_error(), c.error) << dwgkit_last_error_detail();
        // A code without a text of its own would fall back to "unknown error", so a new error code
        // also needs its entry in the text function.
        EXPECT_STRNE(dwgkit_error_text(dwgkit_last_error()), "unknown error");
    }
    // An empty file and a missing file cannot be opened.
    EXPECT_FALSE(open_bytes(""));
    // An empty file counts as one that cannot be opened, the same as a missing one, and not as a
    // file that is no drawing.
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_OPEN);
    EXPECT_EQ(dwgkit_open_drawing(scratch_file("missing.dxf").c_str(), 1, 1), nullptr);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_OPEN);
    EXPECT_STREQ(dwgkit_error_text(DWGKIT_ERR_DWG_UNSUPPORTED), "DWG of a version the reader does not read");
}

TEST_F(BrokenFiles, FileWithoutEofAndWithCommentsAndOnlyEntitiesIsRead)
{
    // One comment group stands before the first section and one inside the LINE, between its type
    // and its coordinates, so 999 has to be skipped wherever a group is read. The y and z values
    // and the EOF are left out as well.
    std::string text = "999\nmade by hand\n  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n999\nnote\n 10\n1\n 11\n2\n  0\nENDSEC\n";
    drawing_ptr d = open_bytes(text);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    std::vector<current_entity> e = read_all(model_list(d.get()));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].body.line.start.x, 1);
    EXPECT_EQ(e[0].body.line.end.x, 2);
}

// Notices of the faults read past, by level.
std::vector<std::pair<int, std::string>> notices;
// The callback is a plain function without a user pointer, so it can reach the notices just
// through a variable at file level. It copies the text into a string and does not keep the
// pointer.
void record_notice(int level, const char* text) { notices.push_back({level, text}); }

// Section faults that lenient readers go past: every ENTITIES section is read (or the loss told), and a stray,
// empty or unterminated section is skipped with a notice for the trace.
TEST_F(BrokenFiles, SectionFaultsAreReadPastWithANotice)
{
    // The start x tells the two lines apart: 1 for this one and 3 for the next. The list of starts
    // therefore shows which sections were read, and in what order.
    const std::string line1 = "  0\nLINE\n  8\n0\n 10\n1\n 20\n0\n 11\n2\n 21\n0\n";
    const std::string line2 = "  0\nLINE\n  8\n0\n 10\n3\n 20\n0\n 11\n4\n 21\n0\n";
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    const std::string endsec = "  0\nENDSEC\n", eof = "  0\nEOF\n";
    // The LINE in the block starts at x = 9, a value no case expects, so it would show up if it
    // strayed into model space.
    const std::string blocks = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n"
                               "  0\nLINE\n  8\n0\n 10\n9\n 20\n9\n 11\n8\n 21\n8\n  0\nENDBLK\n  8\n0\n" + endsec;
    // The level follows the loss. Level 0 goes with faults that cost no line, and level 1 with the
    // case where a second ENTITIES section after BLOCKS is given up and its line is missing. Two
    // ENTITIES sections in a row are both read and give no notice.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<double> starts;  // x of each model-space line's start
        int level;                   // highest notice level, -1 for none
    } cases[] = {
        {"two ENTITIES sections", entities + line1 + endsec + entities + line2 + endsec + eof, {1, 3}, -1},
        {"ENTITIES, BLOCKS, ENTITIES", entities + line1 + endsec + blocks + entities + line2 + endsec + eof, {1}, 1},
        {"stray SECTION before EOF", entities + line1 + line2 + endsec + "  0\nSECTION\n" + eof, {1, 3}, 0},
        {"empty last section", entities + line1 + endsec + "  0\nSECTION\n  2\nOBJECTS\n", {1}, 0},
        {"unterminated last section", entities + line1 + endsec + "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n" + eof,
         {1}, 0},
        {"ENTITIES without ENDSEC", entities + line1 + line2 + eof, {1, 3}, 0},
        {"ENTITIES ended by the next section", entities + line1 + "  0\nSECTION\n  2\nOBJECTS\n" + endsec + eof, {1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notices outlive a case, so those of the case before have to go first.
        notices.clear();
        dwgkit_set_notice_callback(record_notice);
        drawing_ptr d = open_bytes(c.bytes);
        // Taken off before the assertion below, which leaves the test when it fails. Otherwise the
        // callback would stay set for the tests that run later.
        dwgkit_set_notice_callback(nullptr);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        std::vector<current_entity> e = read_all(model_list(d.get()));
        std::vector<double> starts;
        for (const current_entity& one : e)
            if (one.header.enttype == DWGKIT_LINE) starts.push_back(one.body.line.start.x);
        EXPECT_EQ(starts, c.starts);
        // -1 lies below level 0, so "no notice at all" and "a notice of level 0" stay apart.
        int level = -1;
        for (const auto& n : notices) level = std::max(level, n.first);
        EXPECT_EQ(level, c.level);
    }
}

TEST_F(BrokenFiles, TheToolkitRefusesToOpenBeforeItIsReady)
{
    // Takes the toolkit back to its start, so that the three states can be passed in order: not
    // initialised, initialised without readers, and ready. The same file is opened in each, so
    // just the state changes the answer.
    dwgkit_terminate();
    EXPECT_EQ(dwgkit_open_drawing(scratch().write("a.dxf", "  0\nEOF\n").c_str(), 1, 1), nullptr);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_NOT_INITIALISED);
    // Preset to a value other than 0, so that the 0 checked below must have been written by
    // dwgkit_init.
    short code = -1;
    EXPECT_TRUE(dwgkit_init(nullptr, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dwgkit_open_drawing(scratch_file("a.dxf").c_str(), 1, 1), nullptr);
    // Initialising does not bring the DXF readers with it. They have to be registered after it,
    // and until then even a good file is refused.
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_NO_READER);
    dwgkit_register_dxf_readers();
    drawing_ptr d(dwgkit_open_drawing(scratch_file("a.dxf").c_str(), 1, 1));
    // A file holding nothing but EOF opens as a drawing, so the two refusals before were not due
    // to its contents.
    EXPECT_TRUE(d);
}

// ---------------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------------

// The index's handle store gives back every handle pushed or set, whatever form it holds them in: runs of
// consecutive handles, rising handles coded, 4 bytes each, or 8 bytes each once a handle needs them.
TEST(DwgkitHelpers, HandleStoreKeepsEveryHandleInEachOfItsForms)
{
    toolkit_session session; // the store allocates through the toolkit's memory operations
    // A sequence of handles to push, and the form the store should have ended up in by itself.
    struct store_case {
        const char* name;
        std::vector<std::uint64_t> handles;
        int form;  // kit_handle_store::form expected at the end
    };
    std::vector<store_case> cases;
    std::vector<std::uint64_t> v;
    for (std::uint64_t h = 0x100; h < 0x100 + 5000; ++h) v.push_back(h);
    cases.push_back({"one run", v, kit_handle_store::RUNS});
    v.clear();
    // 40 runs of 50 handles whose starts lie 0x1000 apart: 0x1000 to 0x1031, then 0x2000 to
    // 0x2031, and so on. The runs are long enough for the store to keep them as runs despite the
    // gaps.
    for (int r = 0; r < 40; ++r)
        for (int k = 0; k < 50; ++k) v.push_back(0x1000u * (r + 1) + k);
    cases.push_back({"a few runs with gaps", v, kit_handle_store::RUNS});
    v.clear();
    // Gives 0x100, 0x104, 0x106, 0x10A: steps of 4 and 2 by turns. No two handles are consecutive,
    // so runs would save nothing, but the handles still rise, which the coded form needs.
    for (std::uint64_t k = 0; k < 3000; ++k) v.push_back(0x100 + 3 * k + k % 2);
    cases.push_back({"going up with gaps", v, kit_handle_store::CODED});
    // Moves the first handle from 0x100 to 0x1000000000 and keeps the steps. The coded form must
    // not depend on the size of the handles, just on their rising.
    for (std::uint64_t& h : v) h += 0xFFFFFFF00ULL;
    cases.push_back({"going up with gaps past 32 bits", v, kit_handle_store::CODED});
    // 0x200 is lower than the handle before it, so the coded form no longer fits. The handles
    // already held need more than 4 bytes, which leaves the 8-byte form.
    v.push_back(0x200);
    cases.push_back({"going up with gaps, then one back", v, kit_handle_store::WIDE});
    v.clear();
    // 3001 is prime, so the remainders do not repeat for k below 3000: 1, 1918, 834 and so on. The
    // order is scattered and each value fits 4 bytes.
    for (std::uint64_t k = 0; k < 3000; ++k) v.push_back((k * 7919u) % 3001u + 1u);
    cases.push_back({"scattered", v, kit_handle_store::NARROW});
    // This handle needs 33 bits and makes the store change from 4 to 8 bytes with 3000 handles
    // already in it. The 5 after it checks that pushing goes on, and as 5 is among the scattered
    // handles, also that a duplicate is kept.
    v.push_back(0x123456789ULL);
    v.push_back(5);
    cases.push_back({"past 32 bits", v, kit_handle_store::WIDE});
    for (const store_case& c : cases) {
        SCOPED_TRACE(c.name);
        kit_handle_store store;
        for (std::uint64_t h : c.handles) ASSERT_TRUE(store.push(h));
        EXPECT_EQ(store.kind, c.form);
        ASSERT_EQ(store.size(), c.handles.size());
        for (std::size_t i = 0; i < c.handles.size(); ++i) ASSERT_EQ(store[i], c.handles[i]) << i;
        // The index is unsigned, so the test i-- > 0 compares before it subtracts: the body sees
        // size - 1 down to 0, and an empty list ends at once.
        for (std::size_t i = c.handles.size(); i-- > 0;) ASSERT_EQ(store[i], c.handles[i]) << i; // backwards
        if (store.kind == kit_handle_store::CODED) {
            // Found by handle through the blocks' first handles, and not found between two handles.
            for (std::size_t i = 0; i < c.handles.size(); ++i) ASSERT_EQ(store.find_rising(c.handles[i]), long(i)) << i;
            // Handle 10 is 0x11E and the next is 0x122, so 0x11F falls in a gap. The two checks
            // below try a handle past the last and one before the first.
            EXPECT_EQ(store.find_rising(c.handles[10] + 1), -1);
            EXPECT_EQ(store.find_rising(c.handles.back() + 1), -1);
            EXPECT_EQ(store.find_rising(1), -1);
        }
        // A repair sets one handle: every other stays.
        std::vector<std::uint64_t> expected = c.handles;
        // The value needs 36 bits and breaks the rising order in the middle. Neither runs, nor the
        // coded form, nor 4 bytes can hold it, so the store has to end up WIDE from whatever form
        // it had.
        expected[expected.size() / 2] = 0xFFFFFFFFFULL;
        ASSERT_TRUE(store.set(expected.size() / 2, expected[expected.size() / 2]));
        EXPECT_EQ(store.kind, kit_handle_store::WIDE);
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(store[i], expected[i]) << i;
    }
}

// The index's entity store gives back every entity pushed or set, wherever it lies: in a coded block or in
// the tail not yet coded, after changes that keep a block's code as long or make it longer.
TEST(DwgkitHelpers, EntityStoreKeepsEveryEntityCodedOrNot)
{
    toolkit_session session; // the store allocates through the toolkit's memory operations
    struct store_case {
        const char* name;
        std::size_t count;
        // Makes the entity for a position. The empty case can leave it null because with a count
        // of 0 it is not called.
        std::function<kit_entity(std::size_t)> make;
    };
    // Leaves room below the largest offset: the last odd index, 2999, adds 2,999,000, which is
    // less than the 5,000,000 taken off here.
    const std::uint64_t far = KIT_OFFSET_MASK - 5000000;
    const store_case cases[] = {
        {"none", 0, nullptr},
        {"a block less one", 63, [](std::size_t i) { return kit_make_entity(100 + 173 * i, DWGKIT_LINE, 0); }},
        {"one block", 64, [](std::size_t i) { return kit_make_entity(100 + 173 * i, DWGKIT_LINE, 0); }},
        {"one block and one", 65, [](std::size_t i) { return kit_make_entity(100 + 173 * i, DWGKIT_LINE, 0); }},
        {"kinds, flags and offsets that go back", 5000,
         [](std::size_t i) {
             // Every seventh a made SEQEND pointing back at the entity before it.
             std::uint64_t offset = 40 + 211 * i - (i % 7 == 6 ? 211 : 0);
             // Entity 6 gets 40 + 1266 - 211 = 1095, the same offset as entity 5, so the
             // difference between neighbours can be zero as well as positive.
             return kit_make_entity(offset, int(1 + i % 5), int(i % 7 == 6 ? KIT_ENT_SYNTHETIC : i % 3));
         }},
        {"offsets near the limit and large jumps", 3000,
         [far](std::size_t i) {
             // Even entities lie near the start and odd ones near the limit, so the offset leaps
             // almost the whole range up and then down again at each step.
             std::uint64_t offset = i % 2 ? far + 1000 * i : 1000 * i;
             return kit_make_entity(offset, 0xFFF, 0xFFF);
         }},
    };
    for (const store_case& c : cases) {
        SCOPED_TRACE(c.name);
        kit_entity_store store;
        std::vector<kit_entity> expected;
        for (std::size_t i = 0; i < c.count; ++i) {
            expected.push_back(c.make(i));
            ASSERT_TRUE(store.push(expected.back()));
        }
        ASSERT_EQ(store.size, expected.size());
        // Captures by reference, so each call compares the store with the expected list as it
        // stands then, after the changes and pushes made in between.
        auto check_all = [&](const char* how) {
            SCOPED_TRACE(how);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(store[i].offset_kind, expected[i].offset_kind) << i;
            for (std::size_t i = expected.size(); i-- > 0;)
                ASSERT_EQ(store[i].offset_kind, expected[i].offset_kind) << i; // backwards
            for (std::size_t k = 0; k < expected.size(); ++k) {
                // With 65 entities this visits 0, 54, 43 and so on, so that most reads land far
                // from the one before and cannot lean on it.
                std::size_t i = (k * 7919) % expected.size(); // jumping about
                ASSERT_EQ(store[i].offset_kind, expected[i].offset_kind) << i;
            }
        };
        check_all("as pushed");
        // Nothing can be changed in an empty store, and the positions below would divide by a size
        // of zero.
        if (expected.empty()) continue;
        // New flags in the middle of blocks (the code grows), at a block's first entity, and in the tail.
        for (std::size_t i : {expected.size() / 2, std::size_t(0), expected.size() - 1, std::size_t(130) % expected.size()}) {
            kit_entity e = expected[i];
            // Offset and kind stay and one flag is added. The expected list changes along with the
            // store, so the check afterwards also finds a neighbour that the change has damaged.
            expected[i] = kit_make_entity(kit_entity_offset(e), kit_entity_type(e), kit_entity_flags(e) | KIT_ENT_ATTRIBS);
            ASSERT_TRUE(store.set(i, expected[i]));
        }
        check_all("after changes");
        // Pushing goes on after changes.
        for (std::size_t i = 0; i < 100; ++i) {
            // The offsets start again at 50, mostly below those before. The 100 pushes are more
            // than the 64 entities of a block, so at least one block is filled and coded after the
            // changes.
            expected.push_back(kit_make_entity(50 + 3 * i, DWGKIT_POINT, 0));
            ASSERT_TRUE(store.push(expected.back()));
        }
        check_all("after more pushes");
    }
}

// A drawing of thousands of entities, whose index spans many coded blocks: every entity is read back in
// order from its list and found by its handle with the same kind and data, INSERTs whose ATTRIBs the file
// does not announce and POLYLINEs whose SEQEND the reader makes included, with handles one after the other,
// going up with gaps (coded), rising in a few runs (merged) and out of order (sorted).
TEST_P(Structure, LargeIndexGivesEveryEntityByPositionAndHandle)
{
    enum { CONSECUTIVE, GAPS, SCATTERED, RUNS };
    for (int order : {CONSECUTIVE, GAPS, SCATTERED, RUNS}) {
        SCOPED_TRACE(order == CONSECUTIVE ? "consecutive handles"
                     : order == GAPS      ? "handles with gaps"
                     : order == RUNS      ? "handles rising in a few runs, each below the one before"
                                          : "handles out of order");
        bool scattered = order == SCATTERED;
        dxf_builder b("AC1015");
        b.handles = false; // the entities carry the handles the test gives them

        // What a walk should give at one position. A handle of 0 stands for a SEQEND the reader
        // makes, whose handle cannot be known beforehand, and x is compared for LINEs.
        struct expected_entity {
            std::string kind;
            unsigned long handle;
            double x;
        };
        std::vector<expected_entity> expected;
        unsigned long next = 0x100;
        auto handle = [&]() {
            // next starts at 0x100, so the handles are 0x400, 0x403, 0x406 and so on, with no two
            // consecutive.
            if (order == GAPS) return 0x100 + 3 * next++;
            if (order == RUNS) {
                unsigned long i = next++;
                // Every 1100 handles the base changes from 200000 to 100000 to 0 and then round
                // again: i = 256 gives 200512, 1100 gives 101356, 2200 gives 2456 and 3300 gives
                // 203556. As i itself is added and stays far below 100000, no handle comes twice.
                return 0x100 + (2 - (i / 1100) % 3) * 100000 + i;
            }
            // 20011 is prime and far fewer handles than that are drawn, so none repeats. The first
            // three are 6409, 14328 and 2236, neither rising nor in runs.
            return scattered ? 0x100 + (next++ * 7919) % 20011 : next++;
        };
        char text[32];
        for (int k = 0; k < 3000; ++k) {
            unsigned long h = handle();
            std::snprintf(text, sizeof text, "%lX", h);
            if (k % 50 == 10) {
                // An INSERT followed by an ATTRIB without group 66, then a SEQEND.
                b.entity("INSERT").g(5, text).g(2, "B").point(10, double(k), 0, 0);
                expected.push_back({"INSERT", h, double(k)});
                unsigned long a = handle();
                std::snprintf(text, sizeof text, "%lX", a);
                b.entity("ATTRIB").g(5, text).point(10, double(k), 1, 0).g(2, "T").g(1, "v");
                expected.push_back({"ATTRIB", a, double(k)});
                unsigned long s = handle();
                std::snprintf(text, sizeof text, "%lX", s);
                b.entity("SEQEND").g(5, text);
                expected.push_back({"SEQEND", s, 0});
            } else if (k % 50 == 30) {
                // A POLYLINE whose VERTEX run has no SEQEND: the reader makes one.
                b.entity("POLYLINE").g(5, text).g(66, 1).g(70, 0);
                expected.push_back({"POLYLINE", h, 0});
                unsigned long v = handle();
                std::snprintf(text, sizeof text, "%lX", v);
                b.entity("VERTEX").g(5, text).point(10, double(k), 2, 0);
                expected.push_back({"VERTEX", v, double(k)});
                if (order == GAPS || order == RUNS) {
                    // Its SEQEND in the file, so that every handle is the file's and they keep rising.
                    unsigned long s = handle();
                    std::snprintf(text, sizeof text, "%lX", s);
                    b.entity("SEQEND").g(5, text);
                    expected.push_back({"SEQEND", s, 0});
                } else {
                    expected.push_back({"SEQEND", 0, 0});
                }
            } else {
                b.line(double(k), 0, 0, double(k) + 1, 1, 0).g(5, text);
                expected.push_back({"LINE", h, double(k)});
            }
        }
        b.handles = true; // and the spaces' BLOCK and ENDBLK the builder's (below 0x100)
        drawing_ptr d = open(b);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        if (order == GAPS) {
            // Looks into the drawing itself, since the public calls give the same answers whatever
            // the form. Without this check the large coded index could go untested unnoticed.
            EXPECT_EQ(d->handles.kind, kit_handle_store::CODED);
        }
        dwgkit_entity_list* model = model_list(d.get());
        // Compares the number of entities first: one too many or too few would shift all the
        // positions compared below.
        ASSERT_EQ(kinds_of(model).size(), expected.size());
        // In order, as a walk reads them; the made SEQENDs get handles of their own.
        std::vector<unsigned long> handles;
        auto e = std::make_unique<current_entity>();
        dwgkit_rewind_entities(model);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(dwgkit_next_entity(model, &e->header, &e->body), 1) << i;
            EXPECT_EQ(std::string(e->header.kind_name), expected[i].kind) << i;
            unsigned long h = (unsigned long)dwgkit_handle_to_u64(&e->header.handle);
            if (expected[i].handle) {
                EXPECT_EQ(h, expected[i].handle) << i;
            }
            // Kept as read, so that the lookups below can also ask for the made SEQENDs, whose
            // expected handle is 0.
            handles.push_back(h);
            if (expected[i].kind == "LINE") {
                EXPECT_EQ(e->body.line.start.x, expected[i].x) << i;
            }
            if (expected[i].kind == "INSERT") {
                // The INSERT carries no group 66. The reader has to set this from the ATTRIB that
                // follows, or a caller relying on it would miss the attributes.
                EXPECT_EQ(e->body.insert.f.attribs_follow, 1) << i;
            }
        }
        // By handle, from the end back to the start: the same entity each time.
        for (std::size_t i = expected.size(); i-- > 0;) {
            dwgkit_handle h;
            dwgkit_handle_from_u64(handles[i], &h);
            ASSERT_EQ(dwgkit_get_entity_by_handle(model, &h, &e->header, &e->body), 1) << i;
            EXPECT_EQ(std::string(e->header.kind_name), expected[i].kind) << i;
            if (expected[i].kind == "LINE") {
                EXPECT_EQ(e->body.line.start.x, expected[i].x) << i;
            }
        }
    }
}

// Every entity is found by its handle, whether the file hands handles out in order (searched in place),
// with gaps, or out of order (searched through the sorted copy).
TEST_P(Structure, EveryEntityIsFoundByItsHandleInAnyHandleOrder)
{
    const struct {
        const char* name;
        std::vector<unsigned long> handles;
    } cases[] = {
        {"consecutive", {0x30, 0x31, 0x32, 0x33, 0x34, 0x35}},
        {"with gaps", {0x30, 0x38, 0x39, 0x100, 0x2000, 0x2001}},
        {"out of order", {0x90, 0x31, 0x77, 0x32, 0x500, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b("AC1015");
        b.handles = false;
        for (std::size_t i = 0; i < c.handles.size(); ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%lX", c.handles[i]);
            // The end x is the position plus one, so it tells which LINE a lookup really returned.
            b.line(0, 0, 0, double(i + 1), 0, 0).g(5, text);
        }
        drawing_ptr d = open(b);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        dwgkit_entity_list* model = model_list(d.get());
        auto e = std::make_unique<current_entity>();
        for (std::size_t i = 0; i < c.handles.size(); ++i) {
            dwgkit_handle h;
            dwgkit_handle_from_u64(c.handles[i], &h);
            ASSERT_EQ(dwgkit_get_entity_by_handle(model, &h, &e->header, &e->body), 1) << i;
            EXPECT_EQ(e->body.line.end.x, double(i + 1));
            EXPECT_EQ(dwgkit_handle_to_u64(&e->header.handle), c.handles[i]);
        }
        dwgkit_handle missing;
        // Higher than the largest handle in each of the three cases, so the search runs off the
        // upper end.
        dwgkit_handle_from_u64(0x33333, &missing);
        EXPECT_EQ(dwgkit_get_entity_by_handle(model, &missing, &e->header, &e->body), 0);
    }
}

TEST(DwgkitHelpers, HandleTextAndClassNumbers)
{
    // Zero gives one digit and not an empty text, 0x1F has no leading zeros, and the last value
    // fills all 16 digits of an 8-byte handle.
    const std::pair<std::uint64_t, const char*> handles[] = {{0, "0"}, {0x1F, "1F"}, {0xABCDEF0123456789ull, "ABCDEF0123456789"}};
    for (const auto& h : handles) {
        dwgkit_handle handle;
        dwgkit_handle_from_u64(h.first, &handle);
        EXPECT_EQ(hex_of(handle), h.second);
        dwgkit_handle back;
        ASSERT_EQ(dwgkit_handle_from_hex(h.second, &back), 1);
        EXPECT_TRUE(dwgkit_handle_equal(&back, &handle));
    }
    dwgkit_handle h;
    // 17 digits, one more than 8 bytes can hold. It has to be refused and not cut to the last 16.
    EXPECT_EQ(dwgkit_handle_from_hex("12345678901234567", &h), 0);
    EXPECT_EQ(dwgkit_handle_from_hex("XYZ", &h), 0);
}

TEST(DwgkitHelpers, BulgeArcCentreAndRadius)
{
    const double pi = 3.14159265358979323846;
    struct arc_case {
        const char* name;
        double p1[2], p2[2], angle;
        double cx, cy, r;
        int result;
    };
    // The radius is half the chord over sin(angle / 2), and the centre lies half the chord over
    // tan(angle / 2) to the left of the chord's middle. For a quarter from (0,0) to (2,0) that is
    // a radius of 1 / sin 45 degrees = sqrt 2 and a centre at (1,1). At three quarters the tangent
    // is -1, which puts the centre on the right at (1,-1).
    const arc_case cases[] = {
        {"half circle counter-clockwise", {0, 0}, {2, 0}, pi, 1, 0, 1, 1},
        {"quarter counter-clockwise: centre on the left", {0, 0}, {2, 0}, pi / 2, 1, 1, std::sqrt(2.0), 1},
        {"quarter clockwise: centre on the right", {0, 0}, {2, 0}, -pi / 2, 1, -1, std::sqrt(2.0), 1},
        {"three quarters", {0, 0}, {2, 0}, 1.5 * pi, 1, -1, std::sqrt(2.0), 1},
        {"both points equal", {3, 4}, {3, 4}, pi, 3, 4, 0, 0},
        {"no angle", {0, 0}, {2, 0}, 0, 0, 0, 0, 0},
    };
    for (const arc_case& c : cases) {
        SCOPED_TRACE(c.name);
        double centre[2], radius;
        // The outputs are not set beforehand, so the function has to fill them even when it
        // returns 0: the centre is then the first point and the radius 0.
        EXPECT_EQ(dwgkit_bulge_arc(c.p1, c.p2, c.angle, centre, &radius), c.result);
        EXPECT_NEAR(centre[0], c.cx, 1e-12);
        EXPECT_NEAR(centre[1], c.cy, 1e-12);
        EXPECT_NEAR(radius, c.r, 1e-12);
    }
}

} // namespace
