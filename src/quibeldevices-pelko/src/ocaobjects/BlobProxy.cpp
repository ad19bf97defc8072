/*
 * Reads and writes a blob on a remote AES70 object, either in one call or split into a Begin and
 * an End call. Every function hands its work to the aes70::detail helpers and differs in the
 * method and arguments it passes. Begin fills in a handle, which the matching End call needs
 * together with the session.
 */
#include <quibeldevices-pelko/BlobObject.h>

#include <aes70/OcaProxyCall.h>

namespace quibel::devices::pelko {

// Five fields, so blobMethod addresses level 5. Adding or removing a field would change the method
// ids of all the requests below.
const OcaClassID blobClassId{1, 1, 1, 1, 0x8001};
const OcaClassID meterReadingClassId{1, 1, 2, 1, 0x8000};

namespace {
// The definition level of the proprietary methods is the class id's field count.
OcaMethodID blobMethod(OcaUint16 index)
{
    return OcaMethodID(blobClassId.GetFieldCount(), index);
}
} // namespace

OcaStatus BlobProxy::GetBlob(OcaSessionID session, OcaONo objectNumber, OcaBlob& out)
{
    // Index 1 reads and index 2 writes; the Begin variants must use the same numbers.
    return aes70::detail::get(session, objectNumber, blobMethod(1), out);
}

OcaStatus BlobProxy::SetBlob(OcaSessionID session, OcaONo objectNumber, const OcaBlob& blob)
{
    return aes70::detail::set(session, objectNumber, blobMethod(2), blob);
}

bool BlobProxy::BeginGetBlob(OcaSessionID session, OcaONo objectNumber, OcaUint32& handle, IAsyncDelegate* delegate,
                             void* context)
{
    return aes70::detail::begin(session, objectNumber, blobMethod(1), handle, delegate, context);
}

bool BlobProxy::BeginSetBlob(OcaSessionID session, OcaONo objectNumber, const OcaBlob& blob, OcaUint32& handle,
                             IAsyncDelegate* delegate, void* context)
{
    // The blob follows the context as the method's argument, whereas a get passes none.
    return aes70::detail::begin(session, objectNumber, blobMethod(2), handle, delegate, context, blob);
}

OcaStatus BlobProxy::EndGetBlob(OcaSessionID session, OcaUint32 handle, OcaBlob& out)
{
    return aes70::detail::end(session, handle, out);
}

OcaStatus BlobProxy::EndSetBlob(OcaSessionID session, OcaUint32 handle)
{
    return aes70::detail::end(session, handle);
}

} // namespace quibel::devices::pelko
