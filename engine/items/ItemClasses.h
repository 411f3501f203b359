#pragma once
// The ten item kinds of this product, registered by class name: what the passes, the
// window and every reader of a solve list or a backup entry turn names back into.
// The list is started afresh (CreateScanProductClasses) and filled in this order:
// TFileProduct, THostsScanProduct, TNStartupScanProduct, TFolderProduct, TRegKeyProduct,
// TRegValueProduct, TRegIntDataProduct, TRegStrDataProduct, TRegMultiStrDataProduct,
// TCookieProduct.
void RegisterScanProductClasses();
