// A ModelSnapshot filled straight from the events of one parse, without the
// module's model: the loader's model and its copy are never alive together,
// so a snapshot costs its own memory and no more (diff holds two).
#pragma once

#include "VEKLoadDiagnostic.h"
#include "ebomkit/ModelSnapshot.h"

namespace ebomkit {

// Reads the open regular file fd (from where it stands) into snapshot's
// registries and root, as VEKPexXMLLoader::LoadDescriptor and the copy of its
// model give them. False, snapshot in any state, for a file it leaves to the
// loader: one the checks or the parser refuse, of another version, whose
// root element is not E-BOM, or with a position value that is not a plain
// decimal number (the loader's own reading words the refusals and reads
// every other form). diagnostic gets the root facts. Out of memory throws
// std::bad_alloc.
bool ReadSnapshotEvents(int fd, const std::string& name, ModelSnapshot& snapshot, VEKLoadDiagnostic& diagnostic);

}  // namespace ebomkit
