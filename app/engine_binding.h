// The connection of the batch modules to the conversion engine: every hook the batch parser, the batch run
// and the shutdown call, installed once by a program or library that runs batch commands.
#ifndef PLANDOR_APP_ENGINE_BINDING_H
#define PLANDOR_APP_ENGINE_BINDING_H

// Installs the engine's hooks and the batch modules' engine hooks (idempotent); marks the run as a batch run.
void bind_batch_engine();

#endif
