' a label of a name and a length
Function Label(Name, Length)
  Unit = " m"
  Label = Name & ": " & (Length / 1000) & Unit
End Function
