# A phone's portrait photo, stored sideways with an Exif orientation tag of 6,
# shows upright: the caption gives the upright size and the blocks stand as
# the camera saw them.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" sideways "$WORK/IMG_0001.JPG" 6
cd "$WORK"
open_quilto "Quilto v2.0 - IMG_0001.JPG  [64×96]" "$WORK/IMG_0001.JPG"
sleep 0.5
read -r X Y < <(client_origin "$id")
xdotool mousemove 0 0
sleep 0.2
import -window root "$WORK/screen.png"
shown=$(python3 "$HERE/pictures.py" blocks "$WORK/screen.png" "$((X + 2))" "$((Y + 27))" 2 3)
[[ $shown == "DA/EB/FC" ]] || fail "blocks on screen: $shown, not DA/EB/FC"
