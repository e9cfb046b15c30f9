// Exploded text: a model-space TEXT drawn as the strokes of its shape font and written as one multi-part line
// with the text columns, as the exploded-text pass converts every text of the drawing.
#ifndef PLANDOR_ENGINE_HANDLERS_EXPLODE_H
#define PLANDOR_ENGINE_HANDLERS_EXPLODE_H

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int EXPLODE_FIRST_PART_ROOM = 100; // part starts made ready before the glyphs are drawn

// ---------------------------------------------------------------------------------------------------------
// Handlers of the current entity (no arguments; they return 0)
// ---------------------------------------------------------------------------------------------------------

// The current TEXT's glyph strokes, placed in the drawing by the view transformation the explosion sets and
// by the run transform, as one multi-part line (degenerate strokes kept). Blank texts give nothing unless
// OutputBlankText is on; a text whose font is unusable gives nothing.
int explode_text_outlines();

#endif
