#include "render/layer.h"

#include "render/engine.h"

COSMThread::COSMThread() : Engine(std::make_unique<CVUVErir>()) {}

// Members go in reverse order: surfaces before their bitmaps, the private
// engine (and its timing line) before the index parts and buffers.
COSMThread::~COSMThread() = default;
