// Shows and hides the sections of the queue manager list.
function _dSectionExpand(n) {
    document.getElementById('cSec' + n).style.display = 'none';
    document.getElementById('xSec' + n).style.display = 'inline';
    return false;
}
function _dSectionCollapse(n) {
    document.getElementById('xSec' + n).style.display = 'none';
    document.getElementById('cSec' + n).style.display = 'inline';
    return false;
}
