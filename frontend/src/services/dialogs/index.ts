// The shared dialogs: the modal frame, the in-page confirmation dialog, and the system's own
// confirm and alert boxes for quick questions and notices.
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { ModalFrame, ModalHeader, ModalTitle } from "./ModalFrame";
export { alertBox, confirmBox } from "../../client/bridge";
