#pragma once
// The drawing classes as the model's creators: once registered, an object made or loaded by kind is its
// drawable class.

// Fills ObjectDidovavTable with the creators of the drawing classes.
void RegisterDrawingObjectCreators();
